/*
 * Chooses the keys that paste into a window by looking its names up in a table of terminals. The
 * names must match an entry whole; a window that matches none gets the default value, Ctrl+V and
 * not a terminal.
 */
#include "pastekeys.h"

#include <QStringList>

namespace {
// One row of the table. A name with a capital letter in it would never match, since the window's
// names are lower-cased before the comparison.
struct Terminal {
    const char *name;
    PasteKeys::Chord chord;
};

// Window class or instance names in lower case.
constexpr Terminal terminals[] = {
    {"xterm", PasteKeys::Chord::ShiftInsert},
    {"uxterm", PasteKeys::Chord::ShiftInsert},
    {"urxvt", PasteKeys::Chord::ShiftInsert},
    {"rxvt", PasteKeys::Chord::ShiftInsert},
    {"gnome-terminal", PasteKeys::Chord::CtrlShiftV},
    {"gnome-terminal-server", PasteKeys::Chord::CtrlShiftV},
    {"kgx", PasteKeys::Chord::CtrlShiftV},
    {"org.gnome.console", PasteKeys::Chord::CtrlShiftV},
    {"konsole", PasteKeys::Chord::CtrlShiftV},
    {"yakuake", PasteKeys::Chord::CtrlShiftV},
    {"xfce4-terminal", PasteKeys::Chord::CtrlShiftV},
    {"mate-terminal", PasteKeys::Chord::CtrlShiftV},
    {"lxterminal", PasteKeys::Chord::CtrlShiftV},
    {"qterminal", PasteKeys::Chord::CtrlShiftV},
    {"terminator", PasteKeys::Chord::CtrlShiftV},
    {"tilix", PasteKeys::Chord::CtrlShiftV},
    {"guake", PasteKeys::Chord::CtrlShiftV},
    {"tilda", PasteKeys::Chord::CtrlShiftV},
    {"sakura", PasteKeys::Chord::CtrlShiftV},
    {"terminology", PasteKeys::Chord::CtrlShiftV},
    {"alacritty", PasteKeys::Chord::CtrlShiftV},
    {"kitty", PasteKeys::Chord::CtrlShiftV},
    {"org.wezfurlong.wezterm", PasteKeys::Chord::CtrlShiftV},
    {"foot", PasteKeys::Chord::CtrlShiftV},
    {"st", PasteKeys::Chord::CtrlShiftV},
    {"st-256color", PasteKeys::Chord::CtrlShiftV},
};
}  // namespace

PasteKeys PasteKeys::forWindowClass(const QString &instance, const QString &className)
{
    // The class name is tried against the whole table before the instance name, so it decides when
    // the two match rows with different chords.
    const QStringList names{className.toLower(), instance.toLower()};
    for (const QString &name : names) {
        for (const Terminal &terminal : terminals) {
            // For "xterm" this gives {ShiftInsert, true, true}. The last field follows from the
            // chord, so a new ShiftInsert row also declares that the terminal pastes PRIMARY.
            if (name == QLatin1String(terminal.name))
                return {terminal.chord, true, terminal.chord == Chord::ShiftInsert};
        }
    }
    return {};
}

QString PasteKeys::text() const
{
    // Without a default case, compilers can warn when a new Chord is not handled here.
    switch (chord) {
    case Chord::CtrlV:
        return QStringLiteral("Ctrl+V");
    case Chord::CtrlShiftV:
        return QStringLiteral("Ctrl+Shift+V");
    case Chord::ShiftInsert:
        return QStringLiteral("Shift+Insert");
    }
    return {};
}
