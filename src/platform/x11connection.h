#pragma once

#include "x11atoms.h"
#include "x11reply.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>

#include <xcb/xcb.h>

#include <functional>
#include <memory>

// A connection of our own to the X server, for work off the GUI thread: talking to other clients
// (asking for their selections, sending them keys) may take as long as they take, and the GUI
// thread's connection must never wait on them. It has a hidden window of its own to receive
// selection transfers on, and keeps events that no wait has asked for yet. One thread at a time.
class X11Connection {
public:
    using Event = X11Reply<xcb_generic_event_t>;

    // None when the display cannot be reached.
    static std::unique_ptr<X11Connection> open(const QByteArray &displayName);
    ~X11Connection();
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    xcb_connection_t *get() const
    {
        return m_connection;
    }
    xcb_window_t root() const
    {
        return m_root;
    }
    xcb_window_t window() const
    {
        return m_window;
    }
    // The first event number of the XFixes extension; 0 when the server lacks it.
    quint8 xfixesFirstEvent() const
    {
        return m_xfixesFirstEvent;
    }
    bool hasXTest() const
    {
        return m_hasXTest;
    }

    X11Atoms &atoms()
    {
        return m_atoms;
    }

    // The next event `match` accepts, waiting at most until the deadline; none when none came (or the
    // connection broke). Events it does not accept stay for later waits.
    Event waitFor(const std::function<bool(const xcb_generic_event_t *)> &match, QDeadlineTimer deadline);
    // Forgets the events `match` accepts that no wait has taken yet.
    void discard(const std::function<bool(const xcb_generic_event_t *)> &match);
    // Sends what is queued and waits until the server has handled it.
    void sync();
    // The server's time now, later than every event it has handled; 0 when it did not say in time.
    xcb_timestamp_t serverTime();

private:
    X11Connection(xcb_connection_t *connection, int screen);
    void readEvents();

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    quint8 m_xfixesFirstEvent = 0;
    bool m_hasXTest = false;
    X11Atoms m_atoms;
    QList<xcb_generic_event_t *> m_pending;
};
