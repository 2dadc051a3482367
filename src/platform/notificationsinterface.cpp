/*
 * Sends the Notify call without waiting for the server; the caller gets the pending call and reads
 * the id from its reply.
 */
#include "notificationsinterface.h"

NotificationsInterface::NotificationsInterface(const QDBusConnection &bus, QObject *parent)
    : QDBusAbstractInterface(serviceName, objectPath, interfaceName.toLatin1().constData(), bus, parent)
{}

QDBusPendingCall NotificationsInterface::notify(const QString &appName, uint replacesId, const QString &appIcon,
                                                const QString &summary, const QString &body, const QStringList &actions,
                                                const QVariantMap &hints, int expireTimeout)
{
    // The C++ argument types decide the D-Bus signature, so changing a parameter's type changes
    // the call.
    return asyncCall(QStringLiteral("Notify"), appName, replacesId, appIcon, summary, body, actions, hints,
                     expireTimeout);
}
