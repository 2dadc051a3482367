#pragma once

#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The desktop's notification server on a bus: the one call we make and the two signals we hear.
// Connecting to a signal subscribes to it on the bus.
class NotificationsInterface : public QDBusAbstractInterface {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");

    explicit NotificationsInterface(const QDBusConnection &bus, QObject *parent = nullptr);

    // Notify(susssasa{sv}i) -> u, the id the server gave the notification.
    QDBusPendingCall notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                            const QString &body, const QStringList &actions, const QVariantMap &hints,
                            int expireTimeout);

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);
};
