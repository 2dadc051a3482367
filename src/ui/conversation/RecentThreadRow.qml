import QtQuick
import Velnora.Answer
import Velnora.Conversation

// One saved chat in the empty chat's "Recent" list: its title on one line and how long ago it
// changed at the right edge. A click opens it.
Rectangle {
    id: row

    required property string chatId
    required property string title
    required property string date

    signal selected(string chatId)

    implicitHeight: Math.max(titleText.implicitHeight, dateText.implicitHeight) + 14
    radius: 8
    color: hover.hovered ? Qt.rgba(1, 1, 1, 0.07) : "transparent"
    Behavior on color {
        ColorAnimation { duration: 100; easing.type: Easing.InOutQuad }
    }

    SymbolIcon {
        id: bubble
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        name: SymbolNames.iconFor("bubble.left")
        size: 11
        color: Qt.rgba(1, 1, 1, 0.5)
    }
    Text {
        id: titleText
        objectName: "recentTitle"
        anchors.left: bubble.right
        anchors.leftMargin: 8
        anchors.right: dateText.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        font.pixelSize: 13
        color: Qt.rgba(1, 1, 1, 0.9)
    }
    Text {
        id: dateText
        objectName: "recentDate"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.date
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: Qt.rgba(1, 1, 1, 0.5)
    }

    HoverHandler {
        id: hover
    }
    TapHandler {
        onTapped: row.selected(row.chatId)
    }
}
