#include "shortcutnames.h"

namespace {
// X11 keycodes of the physical keys (evdev keymap).
constexpr quint32 spaceKey = 65;
}  // namespace

const ShortcutName &ShortcutNames::togglePanel()
{
    static const ShortcutName name(QStringLiteral("togglePanel"),
                                   KeyCombination{spaceKey, KeyCombination::Control | KeyCombination::Shift});
    return name;
}
