import QtQuick
import Velnora.Conversation

// One row of the transcript, by its kind: a stored message, a tool row, nothing for tool results,
// or the live bubble of the answer in progress. A stored answer that the list makes ahead of its
// view is made in the background, a little each turn of the event loop, while the row holds the
// answer's expected height; as soon as any of the row is in view the rest is made at once.
Item {
    id: row
    objectName: "transcriptRow"

    required property int index
    required property string kind
    required property string text
    required property string messageRole
    required property string messageId
    required property bool showActions
    required property var attachmentNames
    required property string contextText
    required property list<string> toolSummaries
    required property list<string> toolDetails
    required property string usageText
    required property var kbSources
    required property bool hasGrounding
    required property groundingValue grounding
    required property bool stopped
    // The transcript the live bubble reads its text from.
    property ChatTranscriptModel transcript: null
    // What the last answer's action row offers and does.
    property AnswerActions actions: null
    // The heights answers took before; without it every row is made at once.
    property TranscriptRowHeights heights: null

    signal retry()
    // "Reply" over a selection made its text the context.
    signal replied()

    readonly property ListView view: ListView.view as ListView
    // Set once any of the row has been in view. A latch rather than a binding: making the rest at
    // once changes the row's height, which would feed back into what decides it.
    property bool shown: false
    function checkShown() {
        if (!row.shown && (row.view === null || (row.y + row.height > row.view.contentY
                                                 && row.y < row.view.contentY + row.view.height)))
            row.shown = true
    }
    onYChanged: checkShown()
    onHeightChanged: checkShown()
    Connections {
        target: row.view
        enabled: !row.shown
        function onContentYChanged() { row.checkShown() }
        function onHeightChanged() { row.checkShown() }
    }
    readonly property bool madeAhead: heights !== null && kind === "message" && messageRole !== "user"

    implicitHeight: laidOut || !madeAhead ? content.implicitHeight : heights.expected(messageId, text, width)

    // Set once the answer is made and laid out: its views lay themselves out when they next polish,
    // and until then the answer is a few points high.
    property bool laidOut: false
    Connections {
        target: content.item
        enabled: !row.laidOut
        function onImplicitHeightChanged() { row.laidOut = true }
    }
    Connections {
        target: row.Window.window
        enabled: !row.laidOut && content.item !== null
        function onFrameSwapped() { row.laidOut = true }
    }

    // Keeps the height an answer took, for when its row is made again.
    function rememberHeight() {
        if (row.madeAhead && row.laidOut)
            row.heights.remember(row.messageId, row.width, row.implicitHeight)
    }
    onImplicitHeightChanged: rememberHeight()

    // Once the list has placed the row: it is made at the top of the list and moved after.
    Timer {
        interval: 0
        running: true
        onTriggered: row.checkShown()
    }

    Loader {
        id: content
        width: row.width
        asynchronous: row.madeAhead && !row.shown
        sourceComponent: {
            switch (row.kind) {
            case "message": return messageComponent
            case "toolActivity": return toolComponent
            case "thinking": return thinkingComponent
            case "streaming": return streamingComponent
            case "error": return errorComponent
            }
            return null
        }
    }

    // The Loader makes these in a context of its own, where Qt 6.4 refuses bound components: they
    // reach the row by its id, which qmllint cannot follow.
    // qmllint disable unqualified
    Component {
        id: messageComponent
        ChatBubble {
            width: row.width
            messageId: row.messageId
            messageRole: row.messageRole
            text: row.text
            attachmentNames: row.attachmentNames
            contextText: row.contextText
            showActions: row.showActions
            usageText: row.usageText
            kbSources: row.kbSources
            hasGrounding: row.hasGrounding
            grounding: row.grounding
            actions: row.actions
            stopped: row.stopped
            onReplied: row.replied()
            onRetry: row.retry()
        }
    }
    Component {
        id: toolComponent
        ToolActivityRow {
            width: row.width
            summaries: row.toolSummaries
            details: row.toolDetails
        }
    }
    Component {
        id: thinkingComponent
        ThinkingBubble {
            objectName: "thinkingBubble"
        }
    }
    Component {
        id: streamingComponent
        StreamingBubble {
            objectName: "streamingBubble"
            width: row.width
            transcript: row.transcript
        }
    }
    Component {
        id: errorComponent
        ErrorBubble {
            objectName: "errorBubble"
            width: row.width
            message: row.text
            onRetry: row.retry()
        }
    }
    // qmllint enable unqualified
}
