#include "digitrowkeys.h"

#include "x11application.h"

#include <QHash>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstring>
#include <optional>

namespace {
// Key codes of the digit row, from the key names of the keyboard's key codes. The names follow
// the physical keys, so a change of layout leaves them as they are.
QHash<quint32, int> readPlaces(Display *d)
{
    QHash<quint32, int> places;
    XkbDescPtr keyboard = XkbGetMap(d, 0, XkbUseCoreKbd);
    if (!keyboard)
        return places;
    if (XkbGetNames(d, XkbKeyNamesMask, keyboard) == Success && keyboard->names && keyboard->names->keys) {
        for (int code = keyboard->min_key_code; code <= keyboard->max_key_code; ++code) {
            const char *name = keyboard->names->keys[code].name;
            if (std::strncmp(name, "AE0", 3) == 0 && name[3] >= '1' && name[3] <= '9')
                places.insert(quint32(code), name[3] - '0');
        }
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return places;
}
}  // namespace

int DigitRowKeys::placeOf(quint32 nativeScanCode)
{
    static std::optional<QHash<quint32, int>> places;
    if (!places) {
        QNativeInterface::QX11Application *x11 = x11Application();
        if (!x11 || !x11->display())
            return 0;
        places = readPlaces(x11->display());
    }
    return places->value(nativeScanCode, 0);
}
