import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.CommandBar
import Velnora.Conversation
import Velnora.Shell

// The row under the input: attach, the model picker and the knowledge menu on the left, the
// knowledge store's status line, the last answer's token counts, the microphone and send on the
// right.
RowLayout {
    id: row

    required property CommandBarViewModel viewModel
    required property CommandBarActions actions
    required property CommandBarValues values
    required property KnowledgeStore knowledgeStore
    // Without one the row offers no model picker.
    property SettingsStore settingsStore: null
    property VoiceRecorder voiceRecorder: null

    // A menu of the row closed; the keyboard goes back to the input.
    signal menuClosed()
    // The model picker, empty, asked for the settings where a provider is set up.
    signal aiSettingsRequested()

    spacing: 12

    AbstractButton {
        // A click leaves the keyboard in the input; Tab reaches it, and Space presses it.
        focusPolicy: Qt.TabFocus
        FocusRing {
            shown: attach.visualFocus
        }
        id: attach
        objectName: "attachButton"
        implicitWidth: 20
        implicitHeight: 20
        hoverEnabled: true
        onClicked: row.actions.pickAttachment()
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: "Attach file or image"
        background: null
        contentItem: Item {
            SymbolIcon {
                anchors.centerIn: parent
                name: "paperclip"
                size: 14
                color: Qt.rgba(1, 1, 1, 0.65)
            }
        }
    }

    ModelPickerButton {
        objectName: "modelPickerButton"
        visible: row.settingsStore !== null
        Layout.maximumWidth: 220
        settingsStore: row.settingsStore
        onSetupRequested: row.aiSettingsRequested()
    }

    KnowledgeToggleButton {
        objectName: "knowledgeButton"
        store: row.knowledgeStore
        onMenuClosed: row.menuClosed()
    }

    Item {
        // The status line takes the free room while it shows.
        Layout.fillWidth: !knowledgeStatus.visible
        Layout.minimumWidth: 4
    }

    Text {
        id: knowledgeStatus
        objectName: "knowledgeStatus"
        // A base being added and indexed, else the wiki's news.
        readonly property string status: row.knowledgeStore.statusLine
        // The last line stays while it fades out.
        property string shown: status

        onStatusChanged: {
            if (status !== "")
                shown = status
        }
        visible: opacity > 0
        opacity: status !== "" ? 1 : 0
        Behavior on opacity {
            NumberAnimation {
                duration: 200
            }
        }
        // Never widens the row: it is cut short first when the room is short.
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideMiddle
        text: shown
        textFormat: Text.PlainText
        font.pixelSize: 10
        color: Qt.rgba(1, 1, 1, 0.35)
    }

    TokenUsageView {
        objectName: "tokenUsage"
        visible: row.values.hasTokenUsage
        input: row.values.inputTokens
        output: row.values.outputTokens
    }

    TodoToggleButton {
        objectName: "todoButton"
        viewModel: row.viewModel
    }

    MicButton {
        objectName: "micButton"
        voice: row.voiceRecorder
    }

    SendButton {
        objectName: "sendButton"
        hasText: row.viewModel ? row.viewModel.inputText !== "" : false
        modeColor: ChatPalette.modeColor(row.viewModel.activeMode)
        onClicked: row.actions.submit()
    }
}
