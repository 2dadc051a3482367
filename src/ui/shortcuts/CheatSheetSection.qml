import QtQuick
import Velnora.Shortcuts

// A section of the cheat sheet: its title in upper case, and its lines.
Column {
    id: section

    required property string title
    required property ShortcutListModel lines

    width: parent ? parent.width : implicitWidth
    spacing: 6

    Text {
        text: section.title.toUpperCase()
        textFormat: Text.PlainText
        font.pixelSize: 10
        font.weight: Font.DemiBold
        font.letterSpacing: 0.4
        color: Qt.rgba(1, 1, 1, 0.3)
    }

    Repeater {
        model: section.lines
        delegate: CheatSheetLine {}
    }
}
