pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velnora.Answer
import Velnora.Conversation

// One stored message. A question sits at the trailing side in a tinted bubble with its context
// and attachment pills and its plain text. An answer sits at the leading side after a thin bar,
// as its typed views with the sources under it; text selected in it raises "Reply" above the
// selection. A note of the system is laid out like an answer, without the bar. The last answer
// carries the action row.
Item {
    id: bubble

    required property string messageId
    required property string messageRole
    required property string text
    required property var attachmentNames
    required property string contextText
    required property bool showActions
    required property string usageText
    required property var kbSources
    required property bool hasGrounding
    required property groundingValue grounding
    required property AnswerActions actions
    // An answer the user stopped: its text so far, marked, with a way to ask again.
    property bool stopped: false
    // Whether "Reply" is offered over a selection.
    property bool canReply: true
    // Whether the answer is being read aloud.
    readonly property bool speaking: actions.isSpeaking

    readonly property bool isUser: messageRole === "user"
    readonly property bool isAssistant: messageRole === "assistant"
    readonly property real contentWidth: isUser ? Math.min(520, width - 60)
                                                : Math.min(620, width - (isAssistant ? 72 : 0))

    // "Reply" handed the selected text on.
    signal replied()
    // "Try again" under a stopped answer.
    signal retry()

    implicitHeight: column.implicitHeight + 4

    // A question and an answer build only their own parts: a long chat makes many bubbles.

    Column {
        id: column
        y: 2
        width: bubble.width
        spacing: 4

        Item {
            width: parent.width
            implicitHeight: childrenRect.height

            Repeater {
                model: bubble.isUser ? 1 : 0

                // The question.
                Rectangle {
                    x: parent.width - width
                    width: userColumn.width + 28
                    height: userColumn.implicitHeight + 16
                    radius: 18
                    color: Qt.rgba(1, 1, 1, 0.09)

                    Column {
                        id: userColumn
                        x: 14
                        y: 8
                        width: Math.min(bubble.contentWidth - 28,
                                        Math.max(questionText.implicitWidth, pills.implicitWidth))
                        spacing: 6

                        Column {
                            id: pills
                            visible: bubble.contextText.length > 0 || bubble.attachmentNames.length > 0
                            spacing: 6
                            ContextAttachmentPill {
                                objectName: "contextPill"
                                visible: bubble.contextText.length > 0
                                maximumWidth: bubble.contentWidth - 28
                                text: bubble.contextText
                            }
                            Column {
                                visible: bubble.attachmentNames.length > 0
                                spacing: 4
                                Repeater {
                                    model: bubble.attachmentNames
                                    AttachmentPill {
                                        required property string modelData
                                        objectName: "attachmentPill"
                                        filename: modelData
                                    }
                                }
                            }
                        }

                        TextEdit {
                            id: questionText
                            objectName: "bubbleText"
                            visible: bubble.text.length > 0
                            width: parent.width
                            text: bubble.text
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            font.pixelSize: 14
                            color: Qt.rgba(0.92, 0.92, 0.92, 1)
                            selectionColor: Qt.rgba(0.35, 0.6, 1.0, 0.45)
                            selectedTextColor: "#ffffff"
                        }
                    }
                }
            }

            Repeater {
                model: bubble.isUser ? 0 : 1

                // The answer, or a note of the system.
                Item {
                    width: parent.width
                    height: answerColumn.implicitHeight

                    Rectangle {
                        visible: bubble.isAssistant
                        width: 2
                        height: parent.height
                        color: Qt.rgba(1, 1, 1, 0.08)
                    }

                    Column {
                        id: answerColumn
                        x: bubble.isAssistant ? 12 : 0
                        width: bubble.contentWidth
                        spacing: 8

                        Item {
                            id: answerArea

                            // The message's text, as the question's text field holds it.
                            readonly property string text: answer.markdown
                            // The reply button is made with the first selection, and then kept.
                            property bool replyMade: false

                            function replyToSelection() {
                                const selection = answer.selection
                                if (selection === null)
                                    return
                                bubble.actions.replyWithSelection(selection.text)
                                answer.clearSelection()
                                bubble.replied()
                            }

                            objectName: "bubbleText"
                            width: parent.width
                            implicitHeight: answer.implicitHeight

                            TypedResponseView {
                                id: answer
                                objectName: "typedResponse"
                                width: parent.width
                                messageId: bubble.messageId
                                markdown: bubble.text
                                onSelectionChanged: {
                                    if (selection !== null)
                                        answerArea.replyMade = true
                                }
                            }

                            Repeater {
                                model: answerArea.replyMade && bubble.canReply ? 1 : 0

                                ReplyBubble {
                                    readonly property bool wanted: answer.selection !== null
                                                                   && answer.selection.messageId === bubble.messageId
                                    objectName: "replyButton"
                                    x: Math.max(0, answer.selectionRect.x)
                                    y: Math.max(0, answer.selectionRect.y - 30)
                                    z: 1
                                    opacity: wanted ? 1 : 0
                                    scale: wanted ? 1 : 0.9
                                    visible: opacity > 0
                                    enabled: wanted
                                    onClicked: answerArea.replyToSelection()

                                    Behavior on opacity {
                                        NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
                                    }
                                    Behavior on scale {
                                        NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
                                    }
                                }
                            }
                        }

                        // The grounding verdict, or else the sources the answer drew on.
                        Repeater {
                            model: bubble.hasGrounding ? 1 : 0
                            GroundingView {
                                objectName: "groundingView"
                                width: answerColumn.width
                                grounding: bubble.grounding
                                onOpenRequested: citation => bubble.actions.openCitation(citation)
                            }
                        }
                        Repeater {
                            model: !bubble.hasGrounding && bubble.kbSources.length > 0 ? 1 : 0
                            KBSourcePills {
                                objectName: "sourcePills"
                                width: answerColumn.width
                                sources: bubble.kbSources
                            }
                        }
                        Repeater {
                            model: bubble.stopped && bubble.isAssistant ? 1 : 0
                            RowLayout {
                                objectName: "stoppedNote"
                                spacing: 8
                                Text {
                                    objectName: "stoppedLabel"
                                    text: qsTr("Stopped")
                                    textFormat: Text.PlainText
                                    font.pixelSize: 11
                                    font.italic: true
                                    color: Qt.rgba(1, 1, 1, 0.45)
                                }
                                ActionRowButton {
                                    objectName: "tryAgainButton"
                                    symbol: "arrow.clockwise"
                                    label: qsTr("Try again")
                                    help: qsTr("Ask the question again")
                                    onClicked: bubble.retry()
                                }
                            }
                        }
                    }
                }
            }
        }

        Repeater {
            model: bubble.showActions && bubble.isAssistant ? 1 : 0

            RowLayout {
                objectName: "actionRow"
                width: column.width
                spacing: 2

                Item {
                    implicitWidth: 12
                }
                ActionRowButton {
                    objectName: "speakButton"
                    visible: bubble.actions.canSpeak
                    symbol: bubble.speaking ? "stop.circle" : "speaker.wave.2"
                    label: bubble.speaking ? qsTr("Stop") : qsTr("Speak")
                    help: bubble.speaking ? qsTr("Stop speaking") : qsTr("Read aloud")
                    pulsing: bubble.speaking
                    onClicked: bubble.actions.speakLastAnswer()
                }
                ActionRowButton {
                    objectName: "copyButton"
                    symbol: "doc.on.doc"
                    label: qsTr("Copy")
                    confirmationSymbol: "checkmark"
                    confirmationLabel: qsTr("Copied")
                    help: qsTr("Copy as plain text (markdown removed)")
                    onClicked: bubble.actions.copyLastAnswer()
                }
                ActionRowButton {
                    objectName: "saveButton"
                    visible: bubble.actions.canAddToKB
                    symbol: "books.vertical"
                    label: qsTr("Save to knowledge")
                    confirmationSymbol: "checkmark"
                    confirmationLabel: qsTr("Saving…")
                    help: qsTr("Save this response as a note in your active knowledge base")
                    onClicked: bubble.actions.saveToKnowledgeBase()
                }
                ActionRowButton {
                    objectName: "addTodosButton"
                    visible: bubble.actions.canAddTodos && bubble.actions.suggestedTodos.length > 0
                    symbol: "checkmark.square"
                    label: qsTr("Add %1 todos").arg(bubble.actions.suggestedTodos.length)
                    color: ChatPalette.accentColor
                    onClicked: bubble.actions.addSuggestedTodos()
                }
                Rectangle {
                    visible: handOff.visible
                    implicitWidth: 1
                    implicitHeight: 10
                    color: Qt.rgba(1, 1, 1, 0.15)
                }
                HandOffButton {
                    id: handOff
                    objectName: "handOffButton"
                    visible: bubble.actions.nextPhaseLabel.length > 0
                    label: bubble.actions.nextPhaseLabel
                    tint: bubble.actions.nextPhaseColor
                    onClicked: bubble.actions.handOffToNextMode()
                }
                // Keeps the buttons together on the left, with or without the usage text.
                Item {
                    Layout.fillWidth: true
                }
                Text {
                    id: usage
                    objectName: "usageText"
                    // Clear of the transcript's round "Scroll to bottom" button in the corner.
                    Layout.rightMargin: 30
                    visible: bubble.usageText.length > 0
                    text: bubble.usageText
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    font.family: "monospace"
                    color: Qt.rgba(1, 1, 1, 0.35)
                }
            }
        }
    }
}
