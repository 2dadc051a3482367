import QtQuick

// A key combination drawn as a key cap.
Rectangle {
    id: cap

    property string label

    implicitWidth: text.implicitWidth + 12
    implicitHeight: text.implicitHeight + 4
    radius: 4
    color: Qt.rgba(0.5, 0.5, 0.5, 0.18)
    border.width: 0.5
    border.color: Qt.rgba(0.5, 0.5, 0.5, 0.25)

    Text {
        id: text

        anchors.centerIn: parent
        text: cap.label
        textFormat: Text.PlainText
        font.family: "monospace"
        font.pixelSize: 11
        font.weight: Font.Medium
        color: "white"
    }
}
