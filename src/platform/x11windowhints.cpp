/*
 * Talks to the window manager about the application's own windows, over the X connection that Qt
 * uses. prepareForMap() belongs before each showing and activate() after the window is mapped.
 * Both look up atoms through one cache, a static hash without a lock, so calls must stay on one
 * thread.
 */
#include "x11windowhints.h"

#include "x11application.h"

#include <QByteArray>
#include <QHash>
#include <QWindow>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {
xcb_connection_t *connection()
{
    QNativeInterface::QX11Application *x11 = x11Application();
    return x11 ? x11->connection() : nullptr;
}

// Each name is asked for once: a round trip to a busy X server would delay every showing of the
// panel. An atom stays valid as long as the connection.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    static QHash<QByteArray, xcb_atom_t> known;
    if (const auto found = known.constFind(name); found != known.cend())
        return *found;
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    // A failed lookup is not remembered, so the next call asks the server again.
    if (result != XCB_ATOM_NONE)
        known.insert(name, result);
    return result;
}

xcb_window_t rootOf(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}
}  // namespace

bool X11WindowHints::isAvailable()
{
    return connection() != nullptr;
}

bool X11WindowHints::prepareForMap(QWindow *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    // winId() creates the native window if there is none yet, so the properties can be set before
    // the first showing.
    const auto id = xcb_window_t(window->winId());
    // Appended: Qt merges its own states (above, stays on top) into the same property when it maps.
    const xcb_atom_t states[] = {atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    // Starting from an empty property keeps repeated calls from piling up entries: after three
    // showings the appends alone would have left six atoms instead of two.
    xcb_delete_property(c, id, atom(c, "_NET_WM_STATE"));
    xcb_change_property(c, XCB_PROP_MODE_APPEND, id, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, states);
    const quint32 allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    // xcb only queues requests; the flush sends them now.
    xcb_flush(c);
    return true;
}

bool X11WindowHints::activate(QWindow *window, quint32 timestamp)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atom(c, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2;  // source: a pager, that is, on the user's behalf
    event.data.data32[1] = timestamp;
    event.data.data32[2] = XCB_WINDOW_NONE;
    // The message goes to the root window, where the window manager listens with these masks;
    // event.window names the window that is meant.
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    // True means that the request was sent. The window manager may still decline it.
    return true;
}

bool X11WindowHints::compositorActive()
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    // A compositing manager announces itself by owning a selection named after its screen: for
    // screen 0 that is _NET_WM_CM_S0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(x11Application()->display()));
    xcb_get_selection_owner_reply_t *reply
        = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(c, name.constData())), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}
