#pragma once

#include "notificationsinterface.h"
#include "responsenotifications.h"

#include <QDBusConnection>
#include <QHash>

// Response notifications through the desktop's notification server on the session bus
// (org.freedesktop.Notifications): "Copy" as an action, a click on the notification as its
// default action. The server's ids map to the answers until it closes them. Servers that show no
// actions show the body alone.
class FreedesktopNotifications : public ResponseNotifications {
    Q_OBJECT
public:
    explicit FreedesktopNotifications(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                                      QObject *parent = nullptr);

    void post(const QString &title, const QString &body, const QString &responseText) override;

private:
    void actionInvoked(uint id, const QString &actionKey);
    void notificationClosed(uint id);

    NotificationsInterface m_server;
    QHash<uint, QString> m_answers;
};
