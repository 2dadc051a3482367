#pragma once

#include "ollamapull.h"
#include "settingsstore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

#include <optional>

namespace QCoro {
template <typename T>
class Task;
}

// The local server's model pulls of the whole application: every pane reads the same progress
// and failures, so closing the settings or opening the pane again shows the pull still running.
// At most one pull per tag runs; there is no cancel. When a pull ends well, the server's list is
// fetched: the model counts as installed when a listed name is the tag or the tag plus ":" and a
// suffix, and that listed name becomes the active local model. GUI thread.
class LocalModelPulls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("One for the whole application, made by the panel")
    Q_PROPERTY(bool anyRunning READ anyRunning NOTIFY anyRunningChanged)

public:
    // `store` must outlive the pulls' tasks or be destroyed with the application.
    explicit LocalModelPulls(SettingsStore &store, QObject *parent = nullptr);

    // Starts the tag's pull unless it runs already; clears its last failure.
    Q_INVOKABLE void pull(const QString &tag);

    bool anyRunning() const
    {
        return !m_running.isEmpty();
    }
    bool isPulling(const QString &tag) const
    {
        return m_running.contains(tag);
    }
    // −1 while the size is not known, else 0…1; −1 for a tag not pulling.
    double progress(const QString &tag) const;
    // The bytes done of the total and the speed, from the stream's figures; empty without a total.
    QString transferText(const QString &tag) const;
    // The message of the tag's last failed pull, until its next pull starts.
    std::optional<QString> failure(const QString &tag) const;
    SettingsStore *store() const
    {
        return m_store;
    }

    // The listed name a pulled tag is installed under, if any.
    static std::optional<QString> installedName(const QStringList &listed, const QString &tag);
    static QString unregisteredText();

    void setLimits(OllamaPullLimits limits)
    {
        m_limits = limits;
    }

Q_SIGNALS:
    // Progress, a start or an end: at most once per turn of the event loop, however many reports
    // came in it.
    void changed();
    void anyRunningChanged();
    // A pull is over, well or not (after its model list was fetched).
    void pullEnded(const QString &tag);

private:
    struct Transfer {
        double fraction = -1;
        qint64 completed = 0;
        qint64 total = 0;
        QElapsedTimer window;  // the speed is measured over windows of about a second
        qint64 windowStartBytes = 0;
        double bytesPerSecond = -1;
    };

    QCoro::Task<void> follow(QString tag);
    void report(const QString &tag, const OllamaPullProgress &progress);
    void end(const QString &tag, std::optional<QString> failure);
    void changedLater();

    QPointer<SettingsStore> m_store;
    QHash<QString, Transfer> m_running;
    QHash<QString, QString> m_failed;
    OllamaPullLimits m_limits;
    bool m_changePending = false;
};
