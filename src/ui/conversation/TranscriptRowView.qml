import QtQuick
import Velnora.Conversation

// One row of the transcript, by its kind: a stored message, a tool row, nothing for tool results,
// or the live bubble of the answer in progress. A stored answer that the list makes ahead of its
// view is made in the background, a little each turn of the event loop, while the row holds the
// answer's expected height; as soon as any of the row is in view the rest is made at once.
Item {
    id: row

    required property int index
    required property string kind
    required property string text
    required property string messageRole
    required property string messageId
    required property bool showActions
    required property var attachmentNames
    required property string contextText
    required property var toolNames
    required property string usageText
    required property var kbSources
    required property bool hasGrounding
    // The transcript the live bubble reads its text from.
    property QtObject transcript: null
    // What the last answer's action row offers and does.
    property AnswerActions actions: null
    // The heights answers took before; without it every row is made at once.
    property TranscriptRowHeights heights: null

    signal retry()
    // "Reply" over a selection made its text the context.
    signal replied()

    readonly property ListView view: ListView.view as ListView
    // Set once any of the row has been in view. Kept as a latch rather than a binding: making the
    // rest at once changes the row's height, which would feed back into the test.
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

    implicitHeight: content.item !== null || !madeAhead ? content.implicitHeight
                                                        : heights.expected(messageId, text, width)

    // Keeps the height an answer took, for when its row is made again.
    function rememberHeight() {
        if (row.madeAhead && content.item !== null)
            row.heights.remember(row.messageId, row.width, row.implicitHeight)
    }
    onImplicitHeightChanged: rememberHeight()
    property bool created: false
    Component.onCompleted: created = true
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
        // An answer that starts above the view and takes its height would move everything below
        // it, the rows in view among them, so the view moves with it. The list does so itself
        // for its first row once that row is wholly above the view.
        property real heightBefore: 0
        onStatusChanged: {
            if (status === Loader.Loading)
                heightBefore = row.height
        }
        onLoaded: {
            row.rememberHeight()
            // Made with the row: the list places the row with its final height.
            const view = row.view
            if (!row.created || view === null || row.y >= view.contentY)
                return
            const first = view.itemAtIndex(row.index - 1) === null
            if (!(first && row.y + heightBefore <= view.contentY))
                view.contentY += row.height - heightBefore
        }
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
            actions: row.actions
            onReplied: row.replied()
        }
    }
    Component {
        id: toolComponent
        ToolActivityRow {
            width: row.width
            toolNames: row.toolNames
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
