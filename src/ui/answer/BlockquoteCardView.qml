import QtQuick
import Velnora.Answer

// A quote from the answer's text, without its markers, on a card as wide as the answer.
AnswerCard {
    id: card

    required property string messageId
    required property string content
    property color accent: AnswerPalette.quote

    signal selectionReported(var selection, SelectableMarkdownView source)

    tint: accent
    fillOpacity: 0.12
    borderOpacity: 0.35
    fills: true

    SelectableMarkdownView {
        id: body
        objectName: "quoteText"
        width: card.innerWidth
        messageId: card.messageId
        markdown: card.content
        onSelectionReported: selection => card.selectionReported(selection, body)
    }
}
