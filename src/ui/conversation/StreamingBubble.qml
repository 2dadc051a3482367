import QtQuick
import Velnora.Answer

// The answer as it streams in, or the label of the tool at work, rendered as chat Markdown. The
// text may change with every delta; the Markdown is laid out again at most once per frame, and
// less often when laying it out takes longer, so that a long answer leaves the thread at least
// two thirds of its time for drawing and input.
Item {
    id: bubble

    property string text

    implicitHeight: view.implicitHeight + 4

    function showLatest() {
        const started = Date.now()
        view.markdown = bubble.text
        coalesce.interval = Math.min(250, Math.max(16, 2 * (Date.now() - started)))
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
