import QtQuick
import Velnora.Settings
import Velnora.Shortcuts

// The Shortcuts page: a recorder row for each named shortcut, in four sections, three of them with
// a closing note. Every change is stored at once, and works from the next key press on.
SettingsPage {
    id: page

    required property ShortcutGuide guide

    Repeater {
        model: page.guide.settingsSections
        delegate: ShortcutsSettingsSection {}
    }
}
