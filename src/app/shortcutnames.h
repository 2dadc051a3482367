#pragma once

#include "shortcutname.h"

// The application's named shortcuts, made once on first use and shared by everything that binds,
// lists or records them.
namespace ShortcutNames {
// Shows or hides the panel from any application: Ctrl+Shift+Space.
const ShortcutName &togglePanel();
}  // namespace ShortcutNames
