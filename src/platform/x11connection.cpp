/*
 * Opens a private xcb connection and turns its event stream into waits for particular events.
 * Whatever arrives is moved by readEvents() into a pending list that owns it; waitFor() takes the
 * first match out of that list, and discard() frees matches nobody wants. serverTime() is built on
 * the same wait. Nothing here locks, so one thread at a time may use a connection.
 */
#include "x11connection.h"

#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <poll.h>

namespace {
// Old events nobody asked for are dropped beyond this.
constexpr qsizetype maxPending = 256;
}  // namespace

std::unique_ptr<X11Connection> X11Connection::open(const QByteArray &displayName)
{
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screen);
    if (!connection || xcb_connection_has_error(connection)) {
        // A failed xcb_connect still returns an object, which has to be disconnected to be freed.
        if (connection)
            xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<X11Connection>(new X11Connection(connection, screen));
}

X11Connection::X11Connection(xcb_connection_t *connection, int screen) : m_connection(connection), m_atoms(connection)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // With screen 1 the loop advances once, from the first root to the second; it.rem keeps it
    // from running past the list.
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;

    // Never mapped; property changes tell the steps of a long selection transfer.
    m_window = xcb_generate_id(connection);
    const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, m_root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);

    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        // XFixes expects the client to announce its version before any other request. Unless the
        // answer is at least 1, the first event number stays 0, which callers read as no XFixes.
        X11Reply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
            connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
            nullptr));
        if (version && version->major_version >= 1)
            m_xfixesFirstEvent = xfixes->first_event;
    }
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(connection, &xcb_test_id);
    m_hasXTest = xtest && xtest->present;
    xcb_flush(connection);
}

X11Connection::~X11Connection()
{
    for (xcb_generic_event_t *event : std::as_const(m_pending))
        std::free(event);
    xcb_disconnect(m_connection);
}

void X11Connection::readEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // At 256 kept events the oldest is freed for each new one, so a wait that comes late may
        // no longer find an old event.
        if (m_pending.size() >= maxPending)
            std::free(m_pending.takeFirst());
        m_pending.append(event);
    }
}

X11Connection::Event X11Connection::waitFor(const std::function<bool(const xcb_generic_event_t *)> &match,
                                            QDeadlineTimer deadline)
{
    // Requests still in the output buffer would never bring the awaited event.
    xcb_flush(m_connection);
    for (;;) {
        readEvents();
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            if (match(m_pending.at(i)))
                return Event(m_pending.takeAt(i));
        }
        // Checked after the scan, so even an expired deadline still returns a match that has
        // already arrived.
        if (xcb_connection_has_error(m_connection) || deadline.hasExpired())
            return nullptr;
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        // Each poll lasts at most a second: 250 ms left polls for 250, 5000 left for 1000, and a
        // deadline without end (-1) for 1000 at a time.
        const qint64 left = deadline.remainingTime();
        ::poll(&fd, 1, left < 0 ? 1000 : int(std::min<qint64>(left, 1000)));
    }
}

void X11Connection::discard(const std::function<bool(const xcb_generic_event_t *)> &match)
{
    readEvents();
    m_pending.removeIf([&](xcb_generic_event_t *event) {
        if (!match(event))
            return false;
        std::free(event);
        return true;
    });
}

void X11Connection::sync()
{
    // The server answers requests in order, so any reply proves that everything sent before has
    // been handled. The focus itself is of no interest.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

xcb_timestamp_t X11Connection::serverTime()
{
    // A change of nothing to a property of our own window: its notice carries the time.
    const xcb_atom_t property = m_atoms("_VELNORA_TIME");
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, property, XCB_ATOM_STRING, 8, 0, nullptr);
    const Event notice = waitFor(
        [&](const xcb_generic_event_t *event) {
            if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            return notify->window == m_window && notify->atom == property;
        },
        QDeadlineTimer(500));
    return notice ? reinterpret_cast<const xcb_property_notify_event_t *>(notice.get())->time : 0;
}
