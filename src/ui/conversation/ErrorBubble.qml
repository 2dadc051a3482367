import QtQuick
import Velnora.Answer
import Velnora.Conversation
import QtQuick.Controls.Basic

// A failed answer: the message, and "Try again" when the transcript offers a retry.
Item {
    id: bubble

    property string message
    property bool canRetry: true

    signal retry()

    implicitHeight: card.height + 4

    Rectangle {
        id: card
        objectName: "errorCard"
        y: 2
        // As wide as the message needs, at most the row's width less the margin of a reply.
        width: Math.min(bubble.width - 60,
                        Math.max(messageRow.naturalWidth, retryButton.visible ? retryButton.implicitWidth : 0) + 24)
        height: content.implicitHeight + 20
        radius: 12
        color: Qt.rgba(ChatPalette.red.r, ChatPalette.red.g, ChatPalette.red.b, 0.1)

        Column {
            id: content
            x: 12
            y: 10
            width: card.width - 24
            spacing: 8

            Item {
                id: messageRow

                readonly property real naturalWidth: icon.width + 6 + message.implicitWidth

                width: parent.width
                implicitHeight: Math.max(icon.height + 1, message.height)

                SymbolIcon {
                    id: icon
                    name: "triangle-alert"
                    size: 13
                    color: Qt.rgba(ChatPalette.red.r, ChatPalette.red.g, ChatPalette.red.b, 0.85)
                    y: 1
                }
                Text {
                    id: message
                    objectName: "errorMessage"
                    x: icon.width + 6
                    width: messageRow.width - x
                    text: bubble.message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Qt.rgba(ChatPalette.red.r, ChatPalette.red.g, ChatPalette.red.b, 0.85)
                }
            }

            AbstractButton {
                // Pressing a control leaves the keyboard focus in the input.
                focusPolicy: Qt.NoFocus
                id: retryButton
                objectName: "tryAgainButton"
                visible: bubble.canRetry
                implicitWidth: implicitContentWidth
                implicitHeight: implicitContentHeight
                hoverEnabled: true
                onClicked: bubble.retry()

                contentItem: Row {
                    spacing: 4
                    SymbolIcon {
                        name: "rotate-cw"
                        size: 11
                        color: Qt.rgba(ChatPalette.red.r, ChatPalette.red.g, ChatPalette.red.b, 0.7)
                        y: 1
                    }
                    Text {
                        text: "Try again"
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Qt.rgba(ChatPalette.red.r, ChatPalette.red.g, ChatPalette.red.b, 0.7)
                    }
                }
                background: null
            }
        }
    }
}
