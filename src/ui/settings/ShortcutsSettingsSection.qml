import QtQuick
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shortcuts

// A section of the Shortcuts page: a card titled with the section's name, a recorder row per
// shortcut, and its note last.
Item {
    id: section

    required property string title
    required property string note
    required property ShortcutListModel lines

    width: parent ? parent.width : implicitWidth
    implicitHeight: card.implicitHeight

    SettingsCard {
        id: card

        title: section.title

        Repeater {
            model: section.lines
            delegate: ShortcutSettingRow {
                Layout.fillWidth: true
            }
        }

        Text {
            visible: section.note.length > 0
            Layout.fillWidth: true
            text: section.note
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: SettingsPalette.tertiaryText
        }
    }
}
