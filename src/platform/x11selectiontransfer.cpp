/*
 * Fetches a selection by having its owner write it into a property on this connection's window,
 * then taking the bytes from there. read() does one such transfer, and readText() and snapshot()
 * are built from calls to it, all spending the same deadline. Every transfer goes through the same
 * property, so on one connection they must run one after another. awaitNewOwner() hears only what
 * watchOwner() has subscribed to, so watching has to be switched on first.
 */
#include "x11selectiontransfer.h"

#include "x11connection.h"

#include <xcb/xfixes.h>

#include <algorithm>

namespace {
constexpr auto transferProperty = "_VELNORA_SELECTION";

bool isSelectionNotify(const xcb_generic_event_t *event, xcb_window_t requestor, xcb_atom_t selection)
{
    // The top bit marks an event sent by another client with SendEvent, which is how a selection
    // owner answers. Unmasked, 31 would arrive as 159 and never match.
    if ((event->response_type & ~0x80) != XCB_SELECTION_NOTIFY)
        return false;
    const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
    return notify->requestor == requestor && notify->selection == selection;
}

// Deleting a property raises the same event type as writing it. Without the state check, the
// deletion made by takeProperty() would pass for the next part of a long transfer.
bool isNewValue(const xcb_generic_event_t *event, xcb_window_t window, xcb_atom_t property)
{
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    return notify->window == window && notify->atom == property && notify->state == XCB_PROPERTY_NEW_VALUE;
}
}  // namespace

xcb_window_t X11SelectionTransfer::owner(xcb_atom_t selection)
{
    X11Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(m_x.get(), xcb_get_selection_owner(m_x.get(), selection), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

// The server counts the requested length in units of four bytes, and it deletes the property only
// when the reply reaches its end. A property that is longer than asked for therefore stays in
// place.
X11SelectionTransfer::Property X11SelectionTransfer::takeProperty(xcb_atom_t property, qsizetype maxBytes)
{
    // Read and deleted in one go; in a long transfer the deletion asks the owner for the next part.
    X11Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(m_x.get(),
                               xcb_get_property(m_x.get(), 1, m_x.window(), property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                                quint32(std::max<qsizetype>(maxBytes, 0) / 4 + 1)),
                               nullptr));
    Property result;
    if (!reply || reply->type == XCB_ATOM_NONE)
        return result;
    result.exists = true;
    // With the type INCR the value is only an announcement, not content. Its deletion by this very
    // request tells the owner to start sending.
    result.incremental = reply->type == m_x.atoms()("INCR");
    const int length = xcb_get_property_value_length(reply.get());
    // The request is rounded up, so both tests are needed. With maxBytes 10 it asks for 3 units,
    // or 12 bytes: a value of 11 bytes arrives whole and fails on length, one of 20 leaves
    // bytes_after at 8.
    result.tooLarge = reply->bytes_after > 0 || length > maxBytes;
    if (!result.tooLarge)
        result.data = QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
    return result;
}

std::optional<QByteArray> X11SelectionTransfer::read(xcb_atom_t selection, xcb_atom_t target, QDeadlineTimer deadline,
                                                     qsizetype maxBytes)
{
    const xcb_atom_t property = m_x.atoms()(transferProperty);
    if (!property || owner(selection) == XCB_WINDOW_NONE)
        return std::nullopt;
    // Removes what an abandoned transfer may have left, so that it cannot be taken for the new
    // answer.
    xcb_delete_property(m_x.get(), m_x.window(), property);
    xcb_convert_selection(m_x.get(), m_x.window(), selection, target, property, XCB_CURRENT_TIME);
    const X11Connection::Event answer = m_x.waitFor(
        [&](const xcb_generic_event_t *event) { return isSelectionNotify(event, m_x.window(), selection); }, deadline);
    // An owner refuses a conversion by answering with no property.
    if (!answer || reinterpret_cast<const xcb_selection_notify_event_t *>(answer.get())->property == XCB_ATOM_NONE)
        return std::nullopt;

    const Property first = takeProperty(property, maxBytes);
    if (!first.exists || first.tooLarge)
        return std::nullopt;
    if (!first.incremental)
        return first.data;

    // A long transfer: the owner writes one part after another, and an empty part ends it.
    QByteArray data;
    for (;;) {
        // The deadline covers the whole transfer and does not start again with each part.
        const X11Connection::Event next = m_x.waitFor(
            [&](const xcb_generic_event_t *event) { return isNewValue(event, m_x.window(), property); }, deadline);
        if (!next)
            return std::nullopt;
        // The limit applies to the sum of the parts. With maxBytes 100 and 60 bytes collected, a
        // next part of 41 bytes ends the read without a result.
        const Property part = takeProperty(property, maxBytes - data.size());
        // This test must come before the one for an empty part: an absent property has empty data
        // too and would end the transfer early with truncated content.
        if (!part.exists)
            continue;  // the notice of a part already taken
        if (part.tooLarge)
            return std::nullopt;
        if (part.data.isEmpty())
            return data;
        data += part.data;
    }
}

std::optional<QString> X11SelectionTransfer::readText(xcb_atom_t selection, QDeadlineTimer deadline, qsizetype maxBytes)
{
    if (const auto utf8 = read(selection, m_x.atoms()("UTF8_STRING"), deadline, maxBytes))
        return QString::fromUtf8(*utf8);
    // The second attempt shares the deadline of the first, so it is worth making only while time
    // is left.
    if (deadline.hasExpired())
        return std::nullopt;
    if (const auto latin1 = read(selection, XCB_ATOM_STRING, deadline, maxBytes))
        return QString::fromLatin1(*latin1);
    return std::nullopt;
}

std::optional<ClipboardSnapshot> X11SelectionTransfer::snapshot(xcb_atom_t selection, QDeadlineTimer deadline,
                                                                qsizetype maxBytes)
{
    ClipboardSnapshot snapshot;
    snapshot.hadOwner = owner(selection) != XCB_WINDOW_NONE;
    // A selection without an owner is a valid snapshot with hadOwner false, distinct from the
    // empty optional that reports a failure.
    if (!snapshot.hadOwner)
        return snapshot;
    // The list of formats has a limit of its own, enough for 16384 atoms of four bytes, and does
    // not count towards maxBytes.
    const std::optional<QByteArray> targets = read(selection, m_x.atoms()("TARGETS"), deadline, 64 * 1024);
    if (!targets) {
        // An owner that lists nothing may still give text.
        if (deadline.hasExpired())
            return std::nullopt;
        snapshot.text = readText(selection, deadline, maxBytes);
        return deadline.hasExpired() ? std::nullopt : std::optional(snapshot);
    }
    // Counts what has been kept so far, so that maxBytes bounds the snapshot as a whole and each
    // read gets only the remainder.
    qsizetype total = 0;
    bool textRead = false;
    const auto *atoms = reinterpret_cast<const xcb_atom_t *>(targets->constData());
    // The division drops an incomplete atom at the end: 10 bytes give 2 atoms.
    for (qsizetype i = 0; i < targets->size() / qsizetype(sizeof(xcb_atom_t)); ++i) {
        const QByteArray name = m_x.atoms().nameOf(atoms[i]);
        if (ClipboardSnapshot::isTextTarget(name)) {
            // Owners usually offer the same text under several names. One readText() covers them
            // all, and the flag is set before the attempt so that a failed one is not repeated for
            // the next name.
            if (!textRead) {
                textRead = true;
                snapshot.text = readText(selection, deadline, maxBytes - total);
                // A QString holds two bytes per UTF-16 unit, so 1000 units count as 2000 bytes.
                total += snapshot.text ? snapshot.text->size() * 2 : 0;
            }
        } else if (ClipboardSnapshot::keepsTarget(name)) {
            // A format that yields nothing while time remains is left out and the others are still
            // kept.
            if (const std::optional<QByteArray> data = read(selection, atoms[i], deadline, maxBytes - total)) {
                snapshot.formats.append({QString::fromLatin1(name), *data});
                total += data->size();
            }
        }
        // A format refused for lack of time would be lost when the selection is put back.
        if (deadline.hasExpired())
            return std::nullopt;
    }
    return snapshot;
}

bool X11SelectionTransfer::watchOwner(xcb_atom_t selection, bool watch)
{
    if (!m_x.xfixesFirstEvent())
        return false;
    xcb_xfixes_select_selection_input(m_x.get(), m_x.window(), selection,
                                      watch ? XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER : 0);
    // The sync precedes the discard so that owner changes reported up to now are dropped as well.
    // The discard goes by event type alone and so drops notices about other selections too.
    m_x.sync();
    if (watch) {
        const quint8 type = m_x.xfixesFirstEvent() + XCB_XFIXES_SELECTION_NOTIFY;
        m_x.discard([type](const xcb_generic_event_t *e) { return (e->response_type & ~0x80) == type; });
    }
    return true;
}

bool X11SelectionTransfer::awaitNewOwner(xcb_atom_t selection, quint32 client, quint32 clientMask,
                                         QDeadlineTimer deadline)
{
    // The server assigns extension event numbers at run time, so the type is computed from the
    // first one.
    const quint8 type = m_x.xfixesFirstEvent() + XCB_XFIXES_SELECTION_NOTIFY;
    const X11Connection::Event event = m_x.waitFor(
        [&](const xcb_generic_event_t *e) {
            if ((e->response_type & ~0x80) != type)
                return false;
            const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(e);
            // Clearing the client-chosen bits leaves the client's part of the id: owner 0x04a00007
            // with mask 0x001fffff gives 0x04a00000. The caller must pass `client` already reduced
            // this way, or nothing matches. A notice with no owner means the selection was given
            // up, not taken.
            return notify->selection == selection && notify->owner != XCB_WINDOW_NONE
                && (notify->owner & ~clientMask) == client;
        },
        deadline);
    return event != nullptr;
}

void X11SelectionTransfer::clear(xcb_atom_t selection)
{
    // The server ignores a change dated before the last one; the current time makes this one count
    // whenever the present owner took the selection.
    xcb_set_selection_owner(m_x.get(), XCB_WINDOW_NONE, selection, XCB_CURRENT_TIME);
    m_x.sync();
}
