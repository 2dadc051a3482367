pragma ComponentBehavior: Bound
import QtQuick
import Velnora.Answer

// One stored answer as its typed views, top to bottom in the order of the text, 10 points
// apart: Markdown text, quote cards, tables, and the cards of drafts, replies, summaries and
// notes. It keeps one selection for the whole answer: text selected in one of its views replaces
// the selection in another, and the selection's rectangle is given in this view's coordinates.
Column {
    id: view

    required property string messageId
    required property string markdown
    // False for an answer still streaming in: each version of its text is rendered once.
    property bool cached: true
    // The current selection (a messageSelection) or null, and its rectangle in this view.
    property var selection: null
    property rect selectionRect
    property SelectableMarkdownView selectionSource: null

    spacing: 10

    function clearSelection() {
        const source = view.selectionSource
        view.selectionSource = null
        view.selection = null
        if (source)
            source.deselect()
    }

    function takeSelection(selection, source: SelectableMarkdownView) {
        if (selection === null) {
            // A view that gave up its selection only clears the one it holds.
            if (source === view.selectionSource) {
                view.selectionSource = null
                view.selection = null
            }
            return
        }
        const previous = view.selectionSource
        view.selectionSource = source
        view.selectionRect = source.mapToItem(view, selection.rect)
        view.selection = selection
        if (previous && previous !== source)
            previous.deselect()
    }

    TypedResponseModel {
        id: pieces
        markdown: view.markdown
    }

    Repeater {
        model: pieces

        // One piece: of the views below, only the one of its kind is made.
        Item {
            id: piece

            required property int kind
            required property string content
            required property string title
            required property bool hasTitle
            required property int noteKind
            required property var headers
            required property var rows

            width: view.width
            height: childrenRect.height

            Repeater {
                model: piece.kind === TypedResponseModel.Markdown ? 1 : 0
                SelectableMarkdownView {
                    id: text
                    objectName: "answerText"
                    width: view.width
                    messageId: view.messageId
                    markdown: piece.content
                    cached: view.cached
                    onSelectionReported: selection => view.takeSelection(selection, text)
                }
            }
            Repeater {
                model: piece.kind === TypedResponseModel.Quote ? 1 : 0
                BlockquoteCardView {
                    objectName: "quoteCard"
                    availableWidth: view.width
                    messageId: view.messageId
                    content: piece.content
                    onSelectionReported: (selection, source) => view.takeSelection(selection, source)
                }
            }
            Repeater {
                model: piece.kind === TypedResponseModel.Table ? 1 : 0
                MarkdownTableView {
                    objectName: "tableView"
                    availableWidth: view.width
                    headers: piece.headers
                    rows: piece.rows
                }
            }
            Repeater {
                model: piece.kind === TypedResponseModel.Draft || piece.kind === TypedResponseModel.Reply ? 1 : 0
                DraftBlockView {
                    objectName: piece.kind === TypedResponseModel.Reply ? "replyCard" : "draftCard"
                    availableWidth: view.width
                    messageId: view.messageId
                    isReply: piece.kind === TypedResponseModel.Reply
                    title: piece.title
                    hasTitle: piece.hasTitle
                    content: piece.content
                    onSelectionReported: (selection, source) => view.takeSelection(selection, source)
                }
            }
            Repeater {
                model: piece.kind === TypedResponseModel.Summary ? 1 : 0
                SummaryBlockView {
                    objectName: "summaryCard"
                    availableWidth: view.width
                    messageId: view.messageId
                    content: piece.content
                    onSelectionReported: (selection, source) => view.takeSelection(selection, source)
                }
            }
            Repeater {
                model: piece.kind === TypedResponseModel.Note ? 1 : 0
                NoteBlockView {
                    objectName: "noteCard"
                    availableWidth: view.width
                    messageId: view.messageId
                    noteKind: piece.noteKind
                    content: piece.content
                    onSelectionReported: (selection, source) => view.takeSelection(selection, source)
                }
            }
        }
    }
}
