#pragma once

// What the display offers for reading the text selected in other applications and for sending
// them a copy keystroke: an X11 session, the XTest extension and the PRIMARY selection. Wayland
// sessions offer none of these to a client (XWayland reaches X clients only).
struct DisplaySupport {
    bool x11Session = false;
    bool xtest = false;
    bool primarySelection = false;

    // As this application sees its session; asks the X server once per call.
    static DisplaySupport current();
};
