import QtQuick
import Velnora.Answer

// One line of the grounding notes: an icon and a text that wraps, both in the tint at 70 %.
Row {
    id: note

    property string icon
    property string text
    property color tint: "white"

    readonly property color color: Qt.rgba(tint.r, tint.g, tint.b, 0.7)

    spacing: 6

    SymbolIcon {
        y: Math.max(0, (noteText.fontInfo.pixelSize * 1.3 - height) / 2)
        name: note.icon
        size: 10
        color: note.color
    }
    Text {
        id: noteText
        width: note.width - 16
        text: note.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: note.color
    }
}
