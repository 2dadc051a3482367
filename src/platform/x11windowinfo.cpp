/*
 * Answers questions about other clients' windows from properties and the window tree held by the X
 * server, with a blocking round trip for each query. hasWindowManager() decides the route for both
 * activeWindow() and activate(): the window manager's root property and messages when there is
 * one, the plain keyboard focus otherwise. A query that fails gives no window, 0 or empty strings
 * instead of an error.
 */
#include "x11windowinfo.h"

#include "x11reply.h"

#include <cstring>

namespace {
// The focus may be given to no window or to whichever one the pointer is in.
constexpr xcb_window_t pointerRoot = 1;
}  // namespace

X11WindowInfo::X11WindowInfo(xcb_connection_t *connection, xcb_window_t root)
    : m_connection(connection),
      m_root(root),
      m_resourceMask(xcb_get_setup(connection)->resource_id_mask),
      m_atoms(connection)
{}

xcb_window_t X11WindowInfo::windowProperty(xcb_window_t window, xcb_atom_t property)
{
    X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // The type, format and length must all fit before the value is read as a window id; a property
    // of another type comes back without its value.
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32
        || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
}

bool X11WindowInfo::hasWindowManager()
{
    // A window manager that follows the EWMH standard sets this property on the root window. Only
    // its presence counts here; the window it names is not examined.
    return windowProperty(m_root, m_atoms("_NET_SUPPORTING_WM_CHECK")) != XCB_WINDOW_NONE;
}

xcb_window_t X11WindowInfo::activeWindow()
{
    // With a window manager its answer is final: if it names no active window, the focus is not
    // consulted.
    if (hasWindowManager())
        return windowProperty(m_root, m_atoms("_NET_ACTIVE_WINDOW"));
    X11Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    // None of these values points to an application's window.
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == pointerRoot || focus->focus == m_root)
        return XCB_WINDOW_NONE;
    // The focus often sits on a child window inside the application, so the search climbs to the
    // window directly below the root.
    return topLevelOf(focus->focus);
}

xcb_window_t X11WindowInfo::topLevelOf(xcb_window_t window)
{
    // A window's nesting is shallow; the bound only guards against a broken tree.
    for (int depth = 0; depth < 64; ++depth) {
        X11Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        // If the tree cannot be read, the highest window reached so far is the answer.
        if (!tree || tree->parent == XCB_WINDOW_NONE || tree->parent == m_root)
            return window;
        window = tree->parent;
    }
    return window;
}

// Climbs from the window towards the root until a WM_CLASS turns up, because an inner window often
// carries none. The root's own class is not considered, and the result is two empty strings when
// nothing is found.
X11WindowInfo::WindowClass X11WindowInfo::windowClass(xcb_window_t window)
{
    for (int depth = 0; depth < 64 && window != XCB_WINDOW_NONE && window != m_root; ++depth) {
        X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
            nullptr));
        if (reply && xcb_get_property_value_length(reply.get()) > 0) {
            // Two NUL-terminated strings: the instance, then the class.
            const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply.get())),
                                   xcb_get_property_value_length(reply.get()));
            // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty rest. value() gives an
            // empty string where the second name is absent.
            const QList<QByteArray> parts = value.split('\0');
            return {QString::fromLocal8Bit(parts.value(0)), QString::fromLocal8Bit(parts.value(1))};
        }
        X11Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        // A failed query sets no window, which ends the loop.
        window = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
    }
    return {};
}

quint32 X11WindowInfo::processId(xcb_window_t window)
{
    X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, m_atoms("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    // The number is whatever the client wrote on its window; the server does not check it.
    return *static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
}

void X11WindowInfo::activate(xcb_window_t window)
{
    if (!hasWindowManager()) {
        // The window must be viewable, or the server refuses the focus. If it later stops being
        // viewable, the focus falls back to the window under the pointer.
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        return;
    }
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = m_atoms("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2;  // source: a pager, that is, on the user's behalf
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root window with the masks a window manager listens for. Nothing waits for the
    // outcome, so a caller that depends on it has to check activeWindow().
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(m_connection);
}
