#pragma once

#include "shortcutname.h"

#include <QList>
#include <QString>

// The application's sixteen named shortcuts, made once on first use and shared by everything that
// binds, lists or records them. The defaults are X11 keycodes of the physical keys (evdev keymap),
// so they stay on the same keys whatever the layout prints on them. Only the toggle acts outside the
// panel.
namespace ShortcutNames {
// Ctrl+Shift+Space: shows or hides the panel from any application.
const ShortcutName &togglePanel();
// The panel's own, each acting only while the panel shows the chat.
const ShortcutName &pasteAsContext();  // Ctrl+Shift+V
const ShortcutName &newChat();  // Ctrl+N
const ShortcutName &newTempChat();  // Ctrl+Shift+N
const ShortcutName &retryLast();  // Ctrl+R
const ShortcutName &stopGeneration();  // Escape
const ShortcutName &cycleThreadNext();  // Ctrl+Shift+Down
const ShortcutName &cycleThreadPrev();  // Ctrl+Shift+Up
const ShortcutName &chatSwitcher();  // Ctrl+K
const ShortcutName &closePanel();  // Ctrl+W
const ShortcutName &copyLastResponse();  // Ctrl+Shift+C
const ShortcutName &speakLastResponse();  // Ctrl+Shift+S
const ShortcutName &insertAtCursor();  // Ctrl+I
const ShortcutName &togglePin();  // Ctrl+P
const ShortcutName &toggleSidebar();  // Ctrl+Shift+T
const ShortcutName &cheatSheet();  // Ctrl+/

// All sixteen: the toggle first, then the panel's in the order above.
const QList<ShortcutName> &all();
// The name with this raw text; null for any other text.
const ShortcutName *find(const QString &rawValue);
}  // namespace ShortcutNames
