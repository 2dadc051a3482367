pragma ComponentBehavior: Bound

import QtQuick
import Velnora.Answer
import Velnora.Conversation

// The answer as it streams in, laid out exactly as the stored answer that takes its place: the
// same bar, width and typed views, so that nothing moves when it is stored. The typed view cuts a
// long answer into chunks that no later text changes; only the last one is laid out again, at
// most once per frame, and less often when that takes longer, so that a long answer leaves the
// thread at least two thirds of its time for drawing and input.
Item {
    id: bubble

    // The transcript whose live text this shows. The text is read when it is laid out, never per
    // delta: every read puts a copy of the whole answer into the script engine's heap, and with
    // one per delta its garbage collections would grow with the answer.
    required property ChatTranscriptModel transcript

    // As in a stored answer's bubble.
    readonly property real contentWidth: Math.min(620, width - 72)

    implicitHeight: answer.implicitHeight + 4

    function showLatest() {
        const started = Date.now()
        answer.markdown = bubble.transcript ? bubble.transcript.liveText : ""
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

    Rectangle {
        y: 2
        width: 2
        height: answer.height
        color: Qt.rgba(1, 1, 1, 0.08)
    }

    TypedResponseView {
        id: answer
        objectName: "streamingText"
        x: 12
        y: 2
        width: bubble.contentWidth
        messageId: ""
        markdown: ""
        // Each version of the last chunk is shown once; caching it would only push the stored
        // answers out of the render cache.
        cached: false
    }
}
