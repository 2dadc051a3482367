pragma ComponentBehavior: Bound
import QtQuick
import Velnora.Answer

// Read-only, selectable answer Markdown. It wraps to its width, but for code, which keeps its
// lines and scrolls sideways, and takes the height of its text. A selection is reported on the next turn of the event loop, as a messageSelection
// or as null when the selection is gone. Pressing in the text selects and never reaches the
// window's drag area beneath.
TextEdit {
    id: view

    property string messageId
    property string markdown
    property string theme: "answer"
    property string erpBaseUrl
    // False for text that changes with every update, such as an answer still streaming in.
    property bool cached: true

    signal selectionReported(var selection)

    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.RichText
    color: "#ebebeb"
    selectionColor: Qt.rgba(0.35, 0.6, 1.0, 0.45)
    selectedTextColor: "#ffffff"

    MarkdownDocument {
        id: content
        markdown: view.markdown
        theme: view.theme
        erpBaseUrl: view.erpBaseUrl
        messageId: view.messageId
        cached: view.cached
    }

    function reportSelection() {
        view.selectionReported(content.selectionFor(view.selectionStart, view.selectionEnd))
    }

    // Filled once the edit is complete: completing it resets its document.
    Component.onCompleted: content.document = view.textDocument
    onSelectionStartChanged: selectionReport.start()
    onSelectionEndChanged: selectionReport.start()
    onSelectedTextChanged: selectionReport.start()

    // On the next turn of the event loop, once per turn. A timer of the view's own goes with the
    // view, where a delayed call would still run after a streamed answer's view is gone.
    Timer {
        id: selectionReport
        interval: 0
        onTriggered: view.reportSelection()
    }
    onLinkActivated: link => content.openLink(link)

    // Code keeps its lines: each code block is shown by a view of its own over its ground.
    Repeater {
        model: content.codeBlockCount
        CodeBlockView {
            required property int index
            objectName: "codeBlock"
            source: content
            blockIndex: index
        }
    }

    HoverHandler {
        cursorShape: view.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
}
