import QtQuick
import Velnora.Conversation

// Shown over the whole panel while files are dragged over it.
Item {
    id: overlay

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Qt.rgba(ChatPalette.blue.r, ChatPalette.blue.g, ChatPalette.blue.b, 0.12)
    }

    // The dashed outline: 8 drawn, 5 left out, drawn inside the edge.
    Canvas {
        id: outline
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = Qt.rgba(ChatPalette.blue.r, ChatPalette.blue.g, ChatPalette.blue.b, 0.7)
            ctx.lineWidth = 2
            ctx.lineCap = "butt"
            ctx.lineJoin = "miter"
            ctx.miterLimit = 10
            ctx.setLineDash([4, 2.5])
            ctx.beginPath()
            ctx.roundedRect(1, 1, width - 2, height - 2, 15, 15)
            ctx.stroke()
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: card.implicitWidth + 40
        height: card.implicitHeight + 40
        radius: 14
        color: Qt.rgba(0.16, 0.16, 0.18, 0.75)

        Column {
            id: card
            anchors.centerIn: parent
            spacing: 10

            SymbolIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "file-down"
                size: 36
                color: Qt.rgba(ChatPalette.blue.r, ChatPalette.blue.g, ChatPalette.blue.b, 0.9)
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Drop files to attach"
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.Medium
                color: Qt.rgba(1, 1, 1, 0.85)
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Images, text, PDFs and more"
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Qt.rgba(1, 1, 1, 0.45)
            }
        }
    }
}
