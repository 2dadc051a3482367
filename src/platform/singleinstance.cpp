#include "singleinstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

SingleInstance::SingleInstance(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {}

SingleInstance::~SingleInstance()
{
    if (m_role == Role::Primary && m_bus.isConnected())
        m_bus.unregisterService(AppBusService::serviceName);
    if (m_objectRegistered && m_bus.isConnected())
        m_bus.unregisterObject(AppBusService::objectPath);
}

SingleInstance::Role SingleInstance::claim()
{
    if (!m_bus.isConnected())
        return m_role = Role::NoBus;
    // The object first: a caller that started us through bus activation gets its call delivered as
    // soon as we own the name.
    m_objectRegistered
        = m_bus.registerObject(AppBusService::objectPath, &m_service, QDBusConnection::ExportScriptableSlots);
    if (m_bus.registerService(AppBusService::serviceName))
        return m_role = Role::Primary;
    if (m_objectRegistered) {
        m_bus.unregisterObject(AppBusService::objectPath);
        m_objectRegistered = false;
    }
    return m_role = Role::Secondary;
}

bool SingleInstance::forwardToggle(QString *error, int timeoutMs)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(AppBusService::serviceName, AppBusService::objectPath,
                                                             AppBusService::interfaceName, QStringLiteral("Toggle"));
    // BlockWithGui keeps this thread's other bus objects answering while we wait.
    const QDBusMessage reply = m_bus.call(call, QDBus::BlockWithGui, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    if (error)
        *error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return false;
}
