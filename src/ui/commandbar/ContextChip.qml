import QtQuick

// The captured context waiting for the question, in one line.
Rectangle {
    id: chip

    property string text

    implicitHeight: label.implicitHeight + 10
    radius: 8
    color: Qt.rgba(1, 1, 1, 0.06)

    Text {
        id: label
        objectName: "contextText"
        x: 8
        y: 5
        width: chip.width - 16
        text: chip.text.replace(/\s+/g, " ").trim()
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 12
        color: Qt.rgba(1, 1, 1, 0.6)
    }
}
