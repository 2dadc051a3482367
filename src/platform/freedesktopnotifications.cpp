#include "freedesktopnotifications.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace {

const QString applicationName = QStringLiteral("Velnora");
const QString desktopEntry = QStringLiteral("app.velnora.Velnora");
// The sound theme's name for a message that has just come in.
const QString soundName = QStringLiteral("message-new-instant");

}  // namespace

FreedesktopNotifications::FreedesktopNotifications(const QDBusConnection &bus, QObject *parent)
    : ResponseNotifications(parent), m_server(bus)
{
    // Before the first notification: some servers send the action only to the caller, at once.
    connect(&m_server, &NotificationsInterface::ActionInvoked, this, &FreedesktopNotifications::actionInvoked);
    connect(&m_server, &NotificationsInterface::NotificationClosed, this,
            [this](uint id, uint) { notificationClosed(id); });
}

void FreedesktopNotifications::post(const QString &title, const QString &body, const QString &responseText)
{
    const QStringList actions{defaultAction, QStringLiteral("Open"), copyAction, QStringLiteral("Copy")};
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), desktopEntry},
        {QStringLiteral("sound-name"), soundName},
    };
    const QDBusPendingCall call = m_server.notify(applicationName, 0, desktopEntry, title, body, actions, hints, -1);
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, responseText](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        const QDBusPendingReply<uint> reply = *done;
        // Without a server nothing shows; nobody is told.
        if (reply.isValid())
            m_answers.insert(reply.value(), responseText);
    });
}

void FreedesktopNotifications::actionInvoked(uint id, const QString &actionKey)
{
    // The server speaks of every application's notifications.
    const auto answer = m_answers.constFind(id);
    if (answer == m_answers.cend())
        return;
    Q_EMIT responded(actionKey, *answer);
}

void FreedesktopNotifications::notificationClosed(uint id)
{
    m_answers.remove(id);
}
