import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Conversation
import Velnora.CommandBar
import Velnora.Shell

// The chat screen of the panel: the optional thread sidebar, the main column (header, transcript,
// to-dos, context, attachments, palette, mode, follow-ups, input, input row), and the overlays
// over it (drop target, source preview, switcher, temporary-chat border). Every value comes from
// the view model and the stores handed in; every action goes through CommandBarActions. It keeps
// the keyboard focus in the input and puts it back there after the events that take it away.
Item {
    id: root

    // Handed in by the panel.
    required property CommandBarViewModel viewModel
    required property ThreadStore threadStore
    required property KnowledgeStore knowledgeStore
    property TodoStore todoStore: null
    // The slash commands that match the input; no palette without them.
    property SlashCommandListModel slashCommands: null
    // The settings the model picker reads and writes; no picker without them.
    property SettingsStore settingsStore: null
    // Dictation for the microphone button, and the updater whose notice shows above the input;
    // without them the button and the notice are not shown.
    property VoiceRecorder voiceRecorder: null
    property UpdateChecker updates: null

    // Slots for the views built elsewhere, shown while the view model asks for them. The sidebar
    // and the switcher reach the root by its id, which qmllint cannot follow in Qt 6.4.
    // qmllint disable unqualified
    property Component sidebar: Component {
        ThreadSidebarView {
            viewModel: root.viewModel
            threadStore: root.threadStore
            popupRadius: root.cornerRadius > 0 ? 8 : 0
        }
    }
    property Component sourcePreview: Component {
        SourcePreviewView {
            objectName: "sourcePreview"
            radius: root.cornerRadius
            viewModel: root.viewModel
            knowledgeStore: root.knowledgeStore
        }
    }
    property Component chatSwitcher: Component {
        ChatSwitcherView {
            threadStore: root.threadStore
            radius: root.cornerRadius
            // Closed first, then the chat changes.
            onOpenChat: chatId => {
                root.viewModel.showSwitcher = false
                navigation.open(chatId)
            }
            onCloseRequested: root.viewModel.showSwitcher = false
        }
    }
    // qmllint enable unqualified
    property Component cheatSheet: null

    property bool isDragTargeted: false
    // Square without a compositor, where the corners outside a rounded shape would show black.
    property real cornerRadius: 16

    readonly property alias values: values
    readonly property alias actions: actions
    readonly property alias input: inputField
    readonly property alias transcript: scroll

    // The close action of the panel, and the settings screen, for the chat header.
    signal closeRequested()
    signal settingsRequested()
    // The empty chat's "Open Settings": the settings at their AI section.
    signal aiSettingsRequested()

    // On the next turn of the event loop; the timer goes with the view.
    function focusInput() {
        focusLater.start()
    }

    Timer {
        id: focusLater
        interval: 0
        // A rename under way keeps the keyboard.
        onTriggered: {
            const focused = root.Window.activeFocusItem
            if (!(focused instanceof TextField && focused.visible))
                inputField.focusEditor()
        }
    }

    CommandBarValues {
        id: values
        viewModel: root.viewModel
        threadStore: root.threadStore

        onActiveThreadIdChanged: root.focusInput()
        onHasPreviewChanged: {
            if (!hasPreview)
                root.focusInput()
        }
    }

    CommandBarActions {
        id: actions
        viewModel: root.viewModel
    }

    ChatNavigation {
        id: navigation
        viewModel: root.viewModel
        threadStore: root.threadStore
    }

    Connections {
        target: root.viewModel
        function onShowSwitcherChanged() {
            if (!root.viewModel.showSwitcher)
                root.focusInput()
        }
        function onIsPanelVisibleChanged() {
            if (root.viewModel.isPanelVisible)
                root.focusInput()
        }
        // Typing hides the follow-up questions.
        function onInputTextChanged() {
            if (root.viewModel.inputText !== "" && root.viewModel.showFollowUps)
                root.viewModel.showFollowUps = false
        }
        // A file that cannot be attached says why, for a few seconds; so does an answer that
        // cannot be read aloud.
        function onAttachmentRefused(message) {
            root.tell(message)
        }
        function onSpeechFailed(reason) {
            root.tell(reason)
        }
    }

    // So does dictation that cannot start.
    Connections {
        target: root.voiceRecorder
        function onStateChanged() {
            if (root.voiceRecorder.state === VoiceRecorder.Error)
                root.tell(root.voiceRecorder.errorMessage)
        }
    }

    function tell(message) {
        refusal.text = message
        refusalTimer.restart()
    }

    Timer {
        id: refusalTimer
        interval: 6000
        onTriggered: refusal.text = ""
    }

    Item {
        id: frame
        anchors.fill: parent
        clip: true

        VisualEffectBackground {
            anchors.fill: parent
            radius: root.cornerRadius
        }
        Rectangle {
            anchors.fill: parent
            radius: root.cornerRadius
            color: Qt.rgba(0, 0, 0, 0.6)
        }

        // Under everything: a press on any part that no control, text or scrolling list takes
        // moves the panel.
        WindowDragArea {
            objectName: "backgroundDragArea"
            anchors.fill: parent
        }

        RowLayout {
            anchors.fill: parent
            spacing: 0

            Loader {
                id: sidebarSlot
                objectName: "sidebarSlot"
                active: root.viewModel && root.viewModel.showThreads
                visible: active
                Layout.preferredWidth: active ? 240 : 0
                Layout.fillHeight: true
                sourceComponent: root.sidebar

                Rectangle {
                    anchors.right: parent.right
                    width: 1
                    height: parent.height
                    color: Qt.rgba(1, 1, 1, 0.08)
                }
            }

            ColumnLayout {
                id: mainColumn
                objectName: "mainColumn"
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                // With little room the transcript gives way first, then the palette (the rows that
                // do not fill keep their height).
                ChatHeaderView {
                    id: header
                    objectName: "chatHeader"
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    viewModel: root.viewModel
                    threadStore: root.threadStore
                    popupRadius: root.cornerRadius > 0 ? 10 : 0
                    onSettingsRequested: root.settingsRequested()
                    onCloseRequested: root.closeRequested()
                    onRenameEnded: root.focusInput()
                }

                ChatScrollView {
                    id: scroll
                    objectName: "chatScrollView"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 0
                    Layout.preferredHeight: slashPalette.visible ? 0 : implicitHeight
                    threadStore: root.threadStore
                    viewModel: root.viewModel
                    onRetry: actions.retry()
                    // The selection is the context now; the question goes into the input.
                    onReplied: root.focusInput()
                    onSettingsRequested: root.aiSettingsRequested()
                }

                Divider {
                    visible: todoView.visible
                }
                TodoView {
                    id: todoView
                    objectName: "todoView"
                    visible: root.viewModel !== null && root.viewModel.showTodos
                    Layout.fillWidth: true
                    todos: TodoListModel {
                        viewModel: root.viewModel
                    }
                }

                Divider {}

                UpdateNotice {
                    objectName: "updateNotice"
                    updates: root.updates
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.topMargin: 8
                }

                ContextChipView {
                    objectName: "contextChip"
                    visible: values.hasContext
                    text: values.contextText
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.topMargin: 8
                    onDismissed: actions.dismissContext()
                }

                AttachmentStrip {
                    objectName: "attachmentStrip"
                    visible: values.attachmentCount > 0
                    attachments: values.attachments
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    onRemoveAttachment: id => actions.removeAttachment(id)
                }

                SlashCommandPalette {
                    id: slashPalette
                    objectName: "slashCommandPalette"
                    readonly property bool wanted: root.viewModel !== null && root.viewModel.inputText.startsWith("/")
                    model: wanted ? root.slashCommands : null
                    visible: wanted && count > 0
                    opacity: visible ? 1 : 0
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    Layout.fillHeight: true
                    Layout.preferredHeight: visible ? implicitHeight : 0
                    Layout.minimumHeight: visible ? slashPalette.oneRowHeight : 0
                    Layout.maximumHeight: visible ? implicitHeight : 0
                    onCommandChosen: usage => actions.chooseCommand(usage)

                    Behavior on opacity {
                        NumberAnimation { duration: 200 }
                    }
                }

                WorkflowModeBadge {
                    objectName: "modeBadge"
                    mode: root.viewModel.activeMode
                    visible: look !== WorkflowPipeline.Nothing
                    Layout.alignment: Qt.AlignHCenter
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.topMargin: 4
                }

                FollowUpOverlay {
                    objectName: "followUpOverlay"
                    visible: root.viewModel.showFollowUps && values.followUpSuggestions.length > 0
                    questions: visible ? values.followUpSuggestions : []
                    selectedIndex: root.viewModel.followUpSelectedIndex
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    onSelected: index => actions.chooseFollowUp(index)
                    onDismissed: root.viewModel.showFollowUps = false
                }

                Text {
                    id: refusal
                    objectName: "attachmentRefusal"
                    visible: text.length > 0
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: Qt.rgba(ChatPalette.red.r, ChatPalette.red.g, ChatPalette.red.b, 0.85)
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.topMargin: 8
                }

                ChatInputField {
                    id: inputField
                    objectName: "inputField"
                    viewModel: root.viewModel
                    actions: actions
                    placeholder: root.viewModel ? root.viewModel.placeholder : ""
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.topMargin: 10
                    Layout.bottomMargin: 10
                    onSubmitted: root.focusInput()
                    Component.onCompleted: root.focusInput()
                }

                InputRow {
                    viewModel: root.viewModel
                    actions: actions
                    values: values
                    knowledgeStore: root.knowledgeStore
                    onMenuClosed: root.focusInput()
                    onAiSettingsRequested: root.aiSettingsRequested()
                    settingsStore: root.settingsStore
                    voiceRecorder: root.voiceRecorder
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.bottomMargin: 10
                }
            }
        }

        DropTargetOverlay {
            objectName: "dropTargetOverlay"
            anchors.fill: parent
            opacity: root.isDragTargeted ? 1 : 0
            visible: opacity > 0
            Behavior on opacity {
                NumberAnimation { duration: 150; easing.type: Easing.InOutQuad }
            }
        }

        // Kept while it fades out, so the cited file does not vanish at once.
        Loader {
            id: previewSlot
            objectName: "previewSlot"
            anchors.fill: parent
            opacity: values.hasPreview ? 1 : 0
            visible: opacity > 0
            active: (values.hasPreview || visible) && root.sourcePreview !== null
            sourceComponent: root.sourcePreview
            Behavior on opacity {
                NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
            }
        }

        // Made anew at each opening, so it starts with an empty query.
        Loader {
            objectName: "switcherSlot"
            anchors.fill: parent
            active: root.viewModel && root.viewModel.showSwitcher && root.chatSwitcher !== null
            sourceComponent: root.chatSwitcher
        }
    }

    TemporaryChatBorder {
        objectName: "temporaryChatBorder"
        anchors.fill: parent
        shown: values.isTemporaryChat && root.viewModel !== null && root.viewModel.isPanelVisible
        radius: root.cornerRadius
    }

    Loader {
        anchors.centerIn: parent
        active: root.viewModel && root.viewModel.showCheatSheet && root.cheatSheet !== null
        sourceComponent: root.cheatSheet
    }

    // Only drags that carry files show the drop target; a drop hands each file to the view model.
    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: drag => {
            if (!actions.carriesFiles(drag.urls)) {
                drag.accepted = false
                return
            }
            root.isDragTargeted = true
        }
        onExited: root.isDragTargeted = false
        onDropped: drop => {
            root.isDragTargeted = false
            if (!drop.hasUrls)
                return
            drop.accept(Qt.CopyAction)
            actions.addDroppedUrls(drop.urls)
        }
    }
}
