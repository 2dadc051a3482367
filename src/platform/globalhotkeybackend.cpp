/*
 * Chooses the hotkey backend for the session and supplies fallback key names. create() tries X11
 * first and takes the null backend when that yields nothing. keyName() serves backends that do not
 * override it, and reads fixed tables without asking for the current layout.
 */
#include "globalhotkeybackend.h"

#include "nullhotkeybackend.h"
#include "x11hotkeybackend.h"

#include <QGuiApplication>

#include <array>

namespace {
// Keycodes of the physical keys in the evdev keymap that every current X server and XWayland use;
// only for naming keys when no keymap can be asked.
QString evdevKeyName(quint32 keyCode)
{
    // The keys of a row have consecutive keycodes that start at the entry with the same index in
    // firstCodes, so both arrays must stay in step. Keycode 25 falls in the second row (24 to 33)
    // at offset 1 and gives "W".
    static const std::array<const char *, 4> rows = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const std::array<quint32, 4> firstCodes = {10, 24, 38, 52};
    for (size_t row = 0; row < rows.size(); ++row) {
        const QLatin1String keys(rows[row]);
        if (keyCode >= firstCodes[row] && keyCode < firstCodes[row] + keys.size())
            return QString(keys[keyCode - firstCodes[row]]);
    }
    // 67 gives "F1" and 76 gives "F10"; F11 and F12 do not follow on from these, so the switch
    // names them.
    if (keyCode >= 67 && keyCode <= 76)
        return QStringLiteral("F%1").arg(keyCode - 66);
    switch (keyCode) {
    case 9:
        return QStringLiteral("Esc");
    case 20:
        return QStringLiteral("-");
    case 21:
        return QStringLiteral("=");
    case 22:
        return QStringLiteral("Backspace");
    case 23:
        return QStringLiteral("Tab");
    case 36:
        return QStringLiteral("Return");
    case 47:
        return QStringLiteral(";");
    case 59:
        return QStringLiteral(",");
    case 60:
        return QStringLiteral(".");
    case 61:
        return QStringLiteral("/");
    case 65:
        return QStringLiteral("Space");
    case 95:
        return QStringLiteral("F11");
    case 96:
        return QStringLiteral("F12");
    case 111:
        return QStringLiteral("Up");
    case 113:
        return QStringLiteral("Left");
    case 114:
        return QStringLiteral("Right");
    case 116:
        return QStringLiteral("Down");
    case 119:
        return QStringLiteral("Del");
    default:
        return QStringLiteral("Key %1").arg(keyCode);
    }
}
}  // namespace

std::unique_ptr<GlobalHotKeyBackend> GlobalHotKeyBackend::create()
{
    if (auto backend = X11HotKeyBackend::create())
        return backend;
    return std::make_unique<NullHotKeyBackend>();
}

QString GlobalHotKeyBackend::keyName(quint32 keyCode) const
{
    return evdevKeyName(keyCode);
}
