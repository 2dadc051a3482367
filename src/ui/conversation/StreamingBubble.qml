import QtQuick
import Velnora.Answer

// The answer as it streams in, or the label of the tool at work, rendered as chat Markdown. The
// text may change with every delta; the Markdown is laid out again at most once per frame, so
// the cost of a delta does not grow with the whole answer.
Item {
    id: bubble

    property string text

    implicitHeight: view.implicitHeight + 4

    function showLatest() {
        view.markdown = bubble.text
    }

    onTextChanged: {
        if (!coalesce.running)
            coalesce.start()
    }
    Component.onCompleted: showLatest()

    Timer {
        id: coalesce
        interval: 16
        onTriggered: bubble.showLatest()
    }

    SelectableMarkdownView {
        id: view
        objectName: "streamingText"
        theme: "chat"
        y: 2
        width: Math.max(0, bubble.width - 60)
    }
}
