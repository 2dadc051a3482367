pragma ComponentBehavior: Bound

import QtQuick
import Velnora.Answer
import Velnora.Conversation

// The answer as it streams in, or the label of the tool at work, rendered as chat Markdown. The
// settled chunks of a long answer are laid out once each; only the tail is laid out again, at
// most once per frame, and less often when that takes longer, so that a long answer leaves the
// thread at least two thirds of its time for drawing and input.
Item {
    id: bubble

    // The transcript whose live text this shows. The text is read when it is laid out, never per
    // delta: every read puts a copy of the whole answer into the script engine's heap, and with
    // one per delta its garbage collections would grow with the answer.
    required property ChatTranscriptModel transcript

    implicitHeight: column.implicitHeight + 4

    function showLatest() {
        const started = Date.now()
        chunks.update(bubble.transcript ? bubble.transcript.liveText : "")
        coalesce.interval = Math.min(250, Math.max(16, 2 * (Date.now() - started)))
    }

    Connections {
        target: bubble.transcript
        function onLiveTextChanged() {
            if (!coalesce.running)
                coalesce.start()
        }
    }
    Component.onCompleted: showLatest()

    Timer {
        id: coalesce
        interval: 16
        onTriggered: bubble.showLatest()
    }

    LiveMarkdownChunks {
        id: chunks
    }

    Column {
        id: column
        y: 2
        width: Math.max(0, bubble.width - 60)

        Repeater {
            model: chunks

            SelectableMarkdownView {
                // The chunk's text, from the model's "markdown" role.
                required markdown
                objectName: "settledChunk"
                theme: "chat"
                width: column.width
            }
        }

        SelectableMarkdownView {
            id: view
            objectName: "streamingText"
            theme: "chat"
            width: column.width
            markdown: chunks.tail
            cached: false
        }
    }
}
