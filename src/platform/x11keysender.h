#pragma once

#include <QList>

#include <xcb/xcb.h>

class X11Connection;

// Keys typed into whichever window has the keyboard, through XTest, as if by the user.
class X11KeySender {
public:
    explicit X11KeySender(X11Connection &connection) : m_x(connection) {}

    bool isAvailable() const;
    // Lets go of the Shift, Ctrl, Alt and Meta keys still held down (from the shortcut that brought
    // us here), so that the keys sent next arrive without them. Lock keys stay as they are.
    void releaseHeldModifiers();
    // Holds the modifiers, presses and releases the key, and lets the modifiers go, by keysym in
    // the current layout; false when one of them is on no key. Returns once the server has them.
    bool sendChord(const QList<xcb_keysym_t> &modifiers, xcb_keysym_t key);

private:
    X11Connection &m_x;
};
