/*
 * Refuses each grab with a message telling the user to bind a shortcut in the desktop's settings
 * instead.
 */
#include "nullhotkeybackend.h"

GlobalHotKeyBackend::GrabResult NullHotKeyBackend::grab(const KeyCombination &)
{
    return {false,
            tr("This desktop does not let applications use global shortcuts. Bind a shortcut in the "
               "desktop's keyboard settings to the command velnora, which shows and hides the panel.")};
}
