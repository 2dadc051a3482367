import QtQuick
import Velnora.Conversation

// One row of the transcript, by its kind: a stored message, a tool row, nothing for tool results,
// or the live bubble of the answer in progress.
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
    required property groundingValue grounding
    // The transcript the live bubble reads its text from.
    property ChatTranscriptModel transcript: null
    // What the last answer's action row offers and does.
    property AnswerActions actions: null

    signal retry()
    // "Reply" over a selection made its text the context.
    signal replied()

    implicitHeight: content.implicitHeight

    Loader {
        id: content
        width: row.width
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
