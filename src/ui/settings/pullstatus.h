#pragma once

#include "localmodelpulls.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

// What the download control of one tag shows, from the application's pulls and the installed
// models: the installed mark, the indeterminate indicator, the bar, a failure or "Download".
class PullStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LocalModelPulls *pulls READ pulls WRITE setPulls NOTIFY pullsChanged)
    Q_PROPERTY(QString tag READ tag WRITE setTag NOTIFY tagChanged)
    // Installed only under exactly the tag (a suggested row), or also as the tag plus ":" and a
    // suffix (a hub result, the exact-tag row).
    Q_PROPERTY(bool exactName READ exactName WRITE setExactName NOTIFY tagChanged)
    Q_PROPERTY(Kind kind READ kind NOTIFY statusChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY statusChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY statusChanged)
    Q_PROPERTY(QString transferText READ transferText NOTIFY statusChanged)
    Q_PROPERTY(QString failureText READ failureText NOTIFY statusChanged)

public:
    enum class Kind { Idle, Starting, Downloading, Installed, Failed };
    Q_ENUM(Kind)

    explicit PullStatus(QObject *parent = nullptr);

    LocalModelPulls *pulls() const
    {
        return m_pulls;
    }
    void setPulls(LocalModelPulls *pulls);
    QString tag() const
    {
        return m_tag;
    }
    void setTag(const QString &tag);
    bool exactName() const
    {
        return m_exactName;
    }
    void setExactName(bool exact);

    Kind kind() const
    {
        return m_kind;
    }
    double fraction() const
    {
        return m_fraction;
    }
    QString percentText() const;
    QString transferText() const
    {
        return m_transfer;
    }
    QString failureText() const
    {
        return m_failure;
    }

    Q_INVOKABLE void pull();

Q_SIGNALS:
    void pullsChanged();
    void tagChanged();
    void statusChanged();

private:
    void update();

    QPointer<LocalModelPulls> m_pulls;
    QMetaObject::Connection m_pullsChanged;
    QMetaObject::Connection m_modelsChanged;
    QString m_tag;
    bool m_exactName = false;
    Kind m_kind = Kind::Idle;
    double m_fraction = -1;
    QString m_transfer;
    QString m_failure;
};
