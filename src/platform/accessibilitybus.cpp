/*
 * Finds out over D-Bus whether the desktop's accessibility service is on, and switches it on when
 * asked. refresh() first asks whether the service has an owner; the reply leads to askIsEnabled()
 * or askWhetherActivatable(), and the round ends in answer(). m_asking keeps a single round in
 * flight, and m_askAgain merges the requests made meanwhile into one more round.
 */
#include "accessibilitybus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStringList>

#include <functional>
#include <utility>

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kBusInterface = QStringLiteral("org.freedesktop.DBus");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIsEnabled = QStringLiteral("IsEnabled");
// The bus answers at once; the accessibility service may have to start first.
constexpr int kTimeoutMs = 5000;

// Calls `message` and hands the reply to `done` on this thread.
void callAsync(QDBusConnection &bus, const QDBusMessage &message, QObject *context,
               std::function<void(const QDBusMessage &)> done)
{
    // The context is both the watcher's parent and the connection's receiver, so once it is
    // destroyed, done, which captures it, no longer runs.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, kTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher *finished) {
                         // Deferred because the watcher is still emitting its signal, and its
                         // reply is read next.
                         finished->deleteLater();
                         done(finished->reply());
                     });
}

QDBusMessage busCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface, method);
}

}  // namespace

AccessibilityBus::AccessibilityBus(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {}

void AccessibilityBus::refresh()
{
    if (m_asking) {
        // An answer on its way may predate what made the caller ask: ask once more after it.
        m_askAgain = true;
        return;
    }
    // No call goes out here, so no answer() would follow to clear m_asking; it must stay false.
    if (!m_bus.isConnected()) {
        settle(State::Missing);
        return;
    }
    m_asking = true;
    // Addressed to the bus itself, since a call to the service's own name could start it.
    QDBusMessage hasOwner = busCall(QStringLiteral("NameHasOwner"));
    hasOwner << serviceName;
    callAsync(m_bus, hasOwner, this, [this](const QDBusMessage &reply) {
        if (reply.type() != QDBusMessage::ReplyMessage)
            answer(State::Missing);
        else if (reply.arguments().value(0).toBool())
            askIsEnabled();
        else
            askWhetherActivatable();
    });
}

void AccessibilityBus::askWhetherActivatable()
{
    callAsync(m_bus, busCall(QStringLiteral("ListActivatableNames")), this, [this](const QDBusMessage &reply) {
        const bool installed = reply.type() == QDBusMessage::ReplyMessage
            && reply.arguments().value(0).toStringList().contains(serviceName);
        answer(installed ? State::Off : State::Missing);
    });
}

void AccessibilityBus::askIsEnabled()
{
    QDBusMessage get = QDBusMessage::createMethodCall(serviceName, objectPath, kProperties, QStringLiteral("Get"));
    get << statusInterface << kIsEnabled;
    callAsync(m_bus, get, this, [this](const QDBusMessage &reply) {
        if (reply.type() != QDBusMessage::ReplyMessage) {
            // Running, but it does not say: treat it as off, so that turning it on is offered.
            answer(State::Off);
            return;
        }
        // Get wraps the value in a variant, which is unpacked first; a value that does not convert
        // counts as false, hence Off.
        const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
        answer(value.toBool() ? State::On : State::Off);
    });
}

void AccessibilityBus::enable()
{
    if (!m_bus.isConnected()) {
        Q_EMIT enableFailed(QStringLiteral("There is no session bus."));
        return;
    }
    QDBusMessage set = QDBusMessage::createMethodCall(serviceName, objectPath, kProperties, QStringLiteral("Set"));
    // Set expects a variant, so the bool is wrapped in a QDBusVariant rather than sent bare.
    set << statusInterface << kIsEnabled << QVariant::fromValue(QDBusVariant(true));
    callAsync(m_bus, set, this, [this](const QDBusMessage &reply) {
        if (reply.type() != QDBusMessage::ReplyMessage)
            Q_EMIT enableFailed(reply.errorMessage());
        // Asked after a refusal too, so the state follows what the service reports, not what was
        // requested.
        refresh();
    });
}

void AccessibilityBus::answer(State state)
{
    // Cleared first, or the refresh() below would only set m_askAgain again and send nothing.
    m_asking = false;
    settle(state);
    if (std::exchange(m_askAgain, false))
        refresh();
}

void AccessibilityBus::settle(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}
