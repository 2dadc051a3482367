#pragma once

#include <QtGlobal>

class QWindow;

// Window-manager hints for a floating panel on X11. Every call does nothing and returns false when the
// application does not run on X11.
class X11WindowHints {
public:
    static bool isAvailable();
    // Before each map of a tool window: keep it out of task bars and pagers, and on every desktop.
    // Qt sets neither for Qt::Tool windows.
    static bool prepareForMap(QWindow *window);
    // Asks the window manager to activate the mapped window as a user action (source "pager"), so that
    // focus-stealing prevention lets a panel summoned by a global shortcut take the keyboard.
    static bool activate(QWindow *window, quint32 timestamp);
    // Whether a compositing manager runs; without one translucent pixels show black.
    static bool compositorActive();
};
