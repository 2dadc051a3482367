import QtQuick
import Velnora.Answer

// A summary of the answer: "TL;DR" above its Markdown, on a green card.
AnswerCard {
    id: card

    required property string messageId
    required property string content

    signal selectionReported(var selection, SelectableMarkdownView source)

    tint: AnswerPalette.summary
    fillOpacity: 0.12
    borderOpacity: 0.32
    contentWidth: Math.max(header.implicitWidth, body.implicitWidth)

    Column {
        width: card.innerWidth
        spacing: 6

        Row {
            id: header
            spacing: 6
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "text"
                size: 10
                color: AnswerPalette.summary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("TL;DR")
                textFormat: Text.PlainText
                font.pixelSize: 10
                font.weight: Font.DemiBold
                font.letterSpacing: 0.5
                color: AnswerPalette.summary
            }
        }

        SelectableMarkdownView {
            id: body
            objectName: "summaryText"
            width: parent.width
            messageId: card.messageId
            markdown: card.content
            onSelectionReported: selection => card.selectionReported(selection, body)
        }
    }
}
