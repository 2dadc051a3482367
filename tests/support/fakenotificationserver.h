#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A desktop notification server for tests: owns org.freedesktop.Notifications on a bus, keeps
// every Notify call as it came, and sends the signals a user's clicks would. Ids count from 1.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString signature;
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;  // key, label, key, label...
        QVariantMap hints;
        int expireTimeout = 0;
    };

    explicit FakeNotificationServer(QDBusConnection bus, QObject *parent = nullptr);
    ~FakeNotificationServer() override;

    bool isServing() const
    {
        return m_serving;
    }
    const QList<Call> &calls() const
    {
        return m_calls;
    }
    // What a click on an action (or "default", on the notification itself) sends.
    void invokeAction(uint id, const QString &action);
    // The notification goes away; 2 is "dismissed by the user".
    void close(uint id, uint reason = 2);

public Q_SLOTS:
    Q_SCRIPTABLE uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                             const QString &body, const QStringList &actions, const QVariantMap &hints,
                             int expireTimeout);
    Q_SCRIPTABLE QStringList GetCapabilities();
    Q_SCRIPTABLE void CloseNotification(uint id);
    Q_SCRIPTABLE QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

Q_SIGNALS:
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString &actionKey);
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QList<Call> m_calls;
    bool m_serving = false;
};
