import QtQuick

// The top of the chat screen: the chat's title. A press on it moves the panel, as on any part of
// the background.
Item {
    id: header

    property string title

    implicitHeight: 36

    Text {
        objectName: "chatTitle"
        anchors.verticalCenter: parent.verticalCenter
        x: 14
        width: header.width - 28
        text: header.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 13
        font.weight: Font.Medium
        color: Qt.rgba(1, 1, 1, 0.75)
    }
}
