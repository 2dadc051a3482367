import QtQuick
import Velnora.Answer

// A side remark: the icon of its kind beside its Markdown, on a card of the kind's tint. The
// kind is told by icon and colour alone.
AnswerCard {
    id: card

    required property string messageId
    required property int noteKind
    required property string content

    signal selectionReported(var selection, SelectableMarkdownView source)

    tint: AnswerPalette.noteTint(noteKind)
    fillOpacity: 0.1
    borderOpacity: 0.3
    contentWidth: icon.width + 10 + body.implicitWidth

    SymbolIcon {
        id: icon
        objectName: "noteIcon"
        y: 1
        name: AnswerPalette.noteIcon(card.noteKind)
        size: 13
        color: card.tint
    }

    SelectableMarkdownView {
        id: body
        objectName: "noteText"
        x: icon.width + 10
        width: card.innerWidth - x
        messageId: card.messageId
        markdown: card.content
        onSelectionReported: selection => card.selectionReported(selection, body)
    }
}
