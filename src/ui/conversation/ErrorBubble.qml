import QtQuick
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
        y: 2
        width: Math.min(bubble.width - 60, content.implicitWidth + 24)
        height: content.implicitHeight + 20
        radius: 12
        color: Qt.rgba(ChatPalette.red.r, ChatPalette.red.g, ChatPalette.red.b, 0.1)

        Column {
            id: content
            x: 12
            y: 10
            width: card.width - 24
            spacing: 8

            Row {
                spacing: 6
                width: parent.width

                SymbolIcon {
                    name: "triangle-alert"
                    size: 13
                    color: Qt.rgba(ChatPalette.red.r, ChatPalette.red.g, ChatPalette.red.b, 0.85)
                    y: 1
                }
                Text {
                    objectName: "errorMessage"
                    width: Math.min(implicitWidth, bubble.width - 60 - 24 - 19)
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
                implicitWidth: retryRow.implicitWidth
                implicitHeight: retryRow.implicitHeight
                hoverEnabled: true
                onClicked: bubble.retry()

                contentItem: Row {
                    id: retryRow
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
