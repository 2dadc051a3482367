#pragma once

#include <QtGlobal>

// The keys of the keyboard's digit row by their place, whatever the layout prints on them: on a
// French layout the digits need Shift, and the first key gives "&" alone. Known on X11, where a
// key event's native scan code is the X key code; elsewhere no key has a place.
class DigitRowKeys {
public:
    // 1 to 9 for the keys in the places of the digits 1 to 9 (the XKB key names AE01 to AE09), 0 for
    // any other key.
    static int placeOf(quint32 nativeScanCode);
};
