import QtQuick
import QtQuick.Layouts
import Velnora.Shortcuts

// A line of the cheat sheet: what the shortcut does, and its keys.
RowLayout {
    id: line

    required property string label
    required property string keys

    objectName: "cheatSheetLine." + label
    width: parent ? parent.width : implicitWidth
    height: implicitHeight + 4

    Text {
        text: line.label
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Qt.rgba(1, 1, 1, 0.9)
    }
    Item {
        Layout.fillWidth: true
    }
    KeyCap {
        objectName: "keyCap"
        label: line.keys
    }
}
