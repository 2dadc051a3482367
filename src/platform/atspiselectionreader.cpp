/*
 * Finds the text selected in another process through blocking D-Bus calls, each step feeding the
 * next: connection() gives the accessibility bus, application() the process's root element,
 * focusedElement() the element with the focus and selectionOf() its text. All steps share one
 * deadline, and call() lets a request wait only for what remains of it. Elements are addressed by
 * a pair of bus name and object path. The connection is kept for later calls under
 * m_connectionName and closed by the destructor.
 */
#include "atspiselectionreader.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUuid>

namespace {
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");

// AT-SPI's state numbers.
enum State : quint32 {
    Active = 1,
    Focused = 12,
    Showing = 25,
    ManagesDescendants = 31,
};
// An element without a focus in reach costs at most this many questions.
constexpr int maxVisited = 600;

int msLeft(QDeadlineTimer deadline)
{
    // At least 1 ms, as the deadline may pass between the check in call() and this line.
    return int(std::max<qint64>(1, deadline.remainingTime()));
}

std::optional<QList<QVariant>> call(QDBusConnection &bus, const QString &service, const QString &path,
                                    const QString &interface, const QString &method, const QList<QVariant> &arguments,
                                    QDeadlineTimer deadline)
{
    if (deadline.hasExpired())
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, msLeft(deadline));
    // A timeout and an error reply both end here as none; an empty list means a reply that carried
    // no values.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.arguments();
}

QList<std::pair<QString, QDBusObjectPath>> nodesOf(const QVariant &value)
{
    QList<std::pair<QString, QDBusObjectPath>> nodes;
    const QDBusArgument argument = value.value<QDBusArgument>();
    // The signature is checked before anything is extracted, as the reads below fit only an array
    // of name and path pairs. Any other reply counts as no nodes.
    if (argument.currentSignature() != QLatin1String("a(so)"))
        return nodes;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        nodes.append({service, path});
    }
    argument.endArray();
    return nodes;
}

// The states come as a bit set in 32-bit words, lowest first: Focused (12) is bit 12 of word 0,
// and a state 33 would be bit 1 of word 1. A word the reply lacks counts as not set.
bool hasState(const QList<QVariant> &reply, State state)
{
    if (reply.isEmpty())
        return false;
    QList<quint32> words;
    const QVariant value = reply.first();
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument >> words;
    } else {
        words = value.value<QList<quint32>>();
    }
    const qsizetype word = state / 32;
    return word < words.size() && (words.at(word) & (1u << (state % 32)));
}
}  // namespace

AtSpiSelectionReader::~AtSpiSelectionReader()
{
    // Qt holds the connection under its name, so letting go of the QDBusConnection copies would
    // not close it.
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

std::optional<QDBusConnection> AtSpiSelectionReader::connection(QDeadlineTimer deadline)
{
    if (!m_connectionName.isEmpty()) {
        // A kept connection may have died with its bus; its name is then released and a new
        // connection is set up below.
        QDBusConnection known(m_connectionName);
        if (known.isConnected())
            return known;
        QDBusConnection::disconnectFromBus(m_connectionName);
        m_connectionName.clear();
    }
    // Asked without starting it: the bus service is activatable on most desktops.
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected() || !session.interface()
        || !session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value())
        return std::nullopt;
    const auto address = call(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                              QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"), {}, deadline);
    if (!address || address->isEmpty() || address->first().toString().isEmpty())
        return std::nullopt;
    // Qt looks connections up by name across the whole process, so a shared name would let one
    // reader's disconnect close another's connection.
    const QString name = QStringLiteral("velnora-atspi-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDBusConnection bus = QDBusConnection::connectToBus(address->first().toString(), name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return std::nullopt;
    }
    m_connectionName = name;
    return bus;
}

std::optional<AtSpiSelectionReader::Node> AtSpiSelectionReader::application(QDBusConnection &bus, quint32 processId,
                                                                            QDeadlineTimer deadline)
{
    const auto children
        = call(bus, QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root"),
               accessibleInterface, QStringLiteral("GetChildren"), {}, deadline);
    if (!children || children->isEmpty())
        return std::nullopt;
    for (const Node &app : nodesOf(children->first())) {
        // The registry's children carry bus names, not process numbers, so the bus itself is asked
        // which process owns each name. An application whose owner cannot be told is passed over.
        const auto pid = call(bus, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                              QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"),
                              {app.first}, deadline);
        if (pid && !pid->isEmpty() && pid->first().toUInt() == processId)
            return app;
        if (deadline.hasExpired())
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<AtSpiSelectionReader::Node>
AtSpiSelectionReader::focusedElement(QDBusConnection &bus, const Node &application, QDeadlineTimer deadline)
{
    const auto windows = call(bus, application.first, application.second.path(), accessibleInterface,
                              QStringLiteral("GetChildren"), {}, deadline);
    if (!windows || windows->isEmpty())
        return std::nullopt;
    // The active window first; the others only while time is left.
    QList<Node> frames = nodesOf(windows->first());
    QList<Node> stack;
    for (const Node &frame : std::as_const(frames)) {
        const auto state = call(bus, frame.first, frame.second.path(), accessibleInterface, QStringLiteral("GetState"),
                                {}, deadline);
        // Nodes are taken from the end of the stack, so an active window is appended to be
        // searched first. Frames A, B (active) and C give the stack C, A, B, and B is visited
        // first.
        if (state && hasState(*state, Active))
            stack.append(frame);
        else
            stack.prepend(frame);
    }
    int visited = 0;
    while (!stack.isEmpty() && visited < maxVisited && !deadline.hasExpired()) {
        const Node node = stack.takeLast();
        ++visited;
        const auto state
            = call(bus, node.first, node.second.path(), accessibleInterface, QStringLiteral("GetState"), {}, deadline);
        // An element that is not showing, or does not answer, is dropped together with everything
        // below it.
        if (!state || !hasState(*state, Showing))
            continue;
        if (hasState(*state, Focused))
            return node;
        // Such an element, a large table for instance, may have a vast number of children made on
        // demand, so they are not asked for. Its own focus was checked just above.
        if (hasState(*state, ManagesDescendants))
            continue;
        const auto children = call(bus, node.first, node.second.path(), accessibleInterface,
                                   QStringLiteral("GetChildren"), {}, deadline);
        if (!children || children->isEmpty())
            continue;
        const QList<Node> below = nodesOf(children->first());
        // Depth first, in reading order.
        for (qsizetype i = below.size() - 1; i >= 0; --i)
            stack.append(below.at(i));
    }
    return std::nullopt;
}

QString AtSpiSelectionReader::selectionOf(QDBusConnection &bus, const Node &element, QDeadlineTimer deadline)
{
    const QString path = element.second.path();
    const auto count = call(bus, element.first, path, textInterface, QStringLiteral("GetNSelections"), {}, deadline);
    // An element without the text interface answers with an error and ends here too, as empty text
    // rather than none.
    if (!count || count->isEmpty() || count->first().toInt() < 1)
        return {};
    const auto range = call(bus, element.first, path, textInterface, QStringLiteral("GetSelection"), {0}, deadline);
    // Only the first selection is read. Its reply holds the start and end offsets; equal ones,
    // such as 5 and 5, enclose no text.
    if (!range || range->size() < 2 || range->at(0).toInt() >= range->at(1).toInt())
        return {};
    const auto text = call(bus, element.first, path, textInterface, QStringLiteral("GetText"),
                           {range->at(0).toInt(), range->at(1).toInt()}, deadline);
    return text && !text->isEmpty() ? text->first().toString() : QString();
}

std::optional<QString> AtSpiSelectionReader::selectedText(quint32 processId, QDeadlineTimer deadline)
{
    // toUInt() in application() gives 0 for a value it cannot convert, so 0 must not be searched
    // for.
    if (!processId)
        return std::nullopt;
    std::optional<QDBusConnection> bus = connection(deadline);
    if (!bus)
        return std::nullopt;
    const std::optional<Node> app = application(*bus, processId, deadline);
    if (!app)
        return std::nullopt;
    const std::optional<Node> element = focusedElement(*bus, *app, deadline);
    if (!element)
        return std::nullopt;
    const QString text = selectionOf(*bus, *element, deadline);
    // selectionOf() returns the same empty string for no selection and for a call cut short, so an
    // expired deadline turns it into none. Text that did arrive is returned even if time has just
    // run out.
    if (deadline.hasExpired() && text.isEmpty())
        return std::nullopt;
    return text;
}
