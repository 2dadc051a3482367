import QtQuick
import Velnora.Settings

// One key of a shortcut, drawn as a key cap.
Rectangle {
    id: cap

    required property string label

    implicitWidth: text.implicitWidth + 20
    implicitHeight: text.implicitHeight + 12
    radius: 6
    color: Qt.rgba(1, 1, 1, 0.12)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.3)
    Accessible.role: Accessible.StaticText
    Accessible.name: label

    Text {
        id: text

        anchors.centerIn: parent
        text: cap.label
        textFormat: Text.PlainText
        font.family: "monospace"
        font.pixelSize: 14
        font.weight: Font.Medium
        color: SettingsPalette.primaryText
    }
}
