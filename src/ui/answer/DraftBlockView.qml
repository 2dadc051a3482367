import QtQuick
import Velnora.Answer

// A message the user will send elsewhere (a draft) or an answer to one they received (a reply):
// its label and a Copy button above its Markdown. Copy puts this block alone on the clipboard as
// rich text and says "Copied" for 1.2 seconds.
AnswerCard {
    id: card

    required property string messageId
    required property bool isReply
    required property string title
    required property bool hasTitle
    required property string content
    property bool copied: false

    signal selectionReported(var selection, SelectableMarkdownView source)

    tint: isReply ? AnswerPalette.reply : AnswerPalette.draft
    fillOpacity: 0.12
    borderOpacity: 0.35
    fills: true

    function copy() {
        AnswerClipboard.copy(card.content)
        card.copied = true
        // Every click copies; the confirmation ends 1.2 s after the first of them.
        if (!copiedReset.running)
            copiedReset.start()
    }

    Timer {
        id: copiedReset
        interval: 1200
        onTriggered: card.copied = false
    }

    Column {
        width: card.innerWidth
        spacing: 8

        Item {
            width: parent.width
            height: Math.max(label.implicitHeight, copyButton.height)

            SymbolIcon {
                id: icon
                anchors.verticalCenter: parent.verticalCenter
                name: card.isReply ? "reply" : "file-text"
                size: 11
                color: card.tint
            }
            Text {
                id: label
                objectName: "cardLabel"
                anchors.verticalCenter: parent.verticalCenter
                x: icon.width + 6
                width: Math.max(0, copyButton.x - 6 - x)
                text: (card.hasTitle ? card.title : card.isReply ? "Reply" : "Draft").toUpperCase()
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 11
                font.weight: Font.DemiBold
                font.letterSpacing: 0.4
                color: Qt.rgba(1, 1, 1, 0.9)
            }

            CopyCapsule {
                id: copyButton
                objectName: "cardCopyButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                copied: card.copied
                onClicked: card.copy()
            }
        }

        SelectableMarkdownView {
            id: body
            objectName: "draftText"
            width: parent.width
            messageId: card.messageId
            markdown: card.content
            onSelectionReported: selection => card.selectionReported(selection, body)
        }
    }
}
