#pragma once

#include "x11atoms.h"

#include <QString>

#include <xcb/xcb.h>

// What the X server says about the windows of other clients: which one is in front, its class
// and process, which client owns a resource, and how to bring a window to the front. Every answer
// comes from the server itself, never from another client, so no call waits on one. Works on
// whichever connection it is given, from that connection's thread.
class X11WindowInfo {
public:
    struct WindowClass {
        QString instance;
        QString className;
    };

    X11WindowInfo(xcb_connection_t *connection, xcb_window_t root);

    // The window manager's active window, else the window with the keyboard focus; none for none.
    xcb_window_t activeWindow();
    bool hasWindowManager();
    // WM_CLASS of the window or of its nearest ancestor that has one.
    WindowClass windowClass(xcb_window_t window);
    // _NET_WM_PID; 0 when the window does not say.
    quint32 processId(xcb_window_t window);
    // The client a window or other resource belongs to (the id without its per-client part).
    quint32 clientOf(quint32 resource) const
    {
        return resource & ~m_resourceMask;
    }
    // The bits of a resource id that a client chooses itself.
    quint32 resourceMask() const
    {
        return m_resourceMask;
    }
    // Asks the window manager to activate the window on the user's behalf; without one, gives it
    // the keyboard focus.
    void activate(xcb_window_t window);

private:
    xcb_window_t windowProperty(xcb_window_t window, xcb_atom_t property);
    xcb_window_t topLevelOf(xcb_window_t window);

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    quint32 m_resourceMask;
    X11Atoms m_atoms;
};
