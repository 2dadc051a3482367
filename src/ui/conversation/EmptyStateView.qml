import QtQuick

// What an empty chat shows before its first question.
Item {
    id: empty

    implicitHeight: column.implicitHeight + 64

    Column {
        id: column
        y: 32
        width: empty.width
        spacing: 10

        Text {
            objectName: "emptyGreeting"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "How can I help?"
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: Qt.rgba(1, 1, 1, 0.35)
        }
    }
}
