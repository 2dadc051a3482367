#pragma once

#include "customtoolspec.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQmlIntegration>

// The request headers of the tool in the editor, one row each in list order; a row's name and
// value are edited through the model.
class CustomToolHeaderModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the custom tool editor")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, ValueRole };

    explicit CustomToolHeaderModel(QList<CustomToolSpec::Header> headers, QObject *parent = nullptr);

    const QList<CustomToolSpec::Header> &headers() const
    {
        return m_headers;
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A header with no name and no value, at the end.
    Q_INVOKABLE void add();
    // Removes every header with that id.
    Q_INVOKABLE void remove(const QString &id);

Q_SIGNALS:
    void countChanged();

private:
    QList<CustomToolSpec::Header> m_headers;
};
