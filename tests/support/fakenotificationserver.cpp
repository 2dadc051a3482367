/*
 * Stands in for the desktop's notification service over D-Bus. Incoming calls reach the scriptable
 * slots: Notify() stores its arguments for the test to inspect, and the others give fixed answers.
 * In the other direction, the test calls invokeAction() or close(), which emit the signals that
 * clients listen for.
 */
#include "fakenotificationserver.h"

#include <QDBusMessage>

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

}  // namespace

FakeNotificationServer::FakeNotificationServer(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    // The object goes up before the name is claimed, so a client that sees the name appear finds
    // the object there. m_serving is true only when both steps succeed.
    m_serving = m_bus.registerObject(objectPath, this,
                                     QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals)
        && m_bus.registerService(serviceName);
}

FakeNotificationServer::~FakeNotificationServer()
{
    m_bus.unregisterService(serviceName);
    m_bus.unregisterObject(objectPath);
}

void FakeNotificationServer::invokeAction(uint id, const QString &action)
{
    Q_EMIT ActionInvoked(id, action);
}

void FakeNotificationServer::close(uint id, uint reason)
{
    Q_EMIT NotificationClosed(id, reason);
}

uint FakeNotificationServer::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                    const QString &summary, const QString &body, const QStringList &actions,
                                    const QVariantMap &hints, int expireTimeout)
{
    // message() has meaning only during a D-Bus call, so a direct C++ call records an empty
    // signature.
    m_calls.append(Call{calledFromDBus() ? message().signature() : QString(), appName, replacesId, appIcon, summary,
                        body, actions, hints, expireTimeout});
    // The size after the append, so the call with id n is calls()[n - 1].
    return uint(m_calls.size());
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("sound")};
}

void FakeNotificationServer::CloseNotification(uint id)
{
    // 3 is "closed by a call to CloseNotification".
    close(id, 3);
}

QString FakeNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    vendor = QStringLiteral("tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notifications");
}
