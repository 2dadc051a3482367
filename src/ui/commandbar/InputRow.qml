import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.CommandBar
import Velnora.Conversation
import Velnora.Shell

// The row under the input: attach and the model picker on the left, the microphone and send on
// the right.
RowLayout {
    id: row

    required property CommandBarViewModel viewModel
    required property CommandBarActions actions
    // Without one the row offers no model picker.
    property SettingsStore settingsStore: null
    property VoiceRecorder voiceRecorder: null

    spacing: 12

    AbstractButton {
        // Pressing a control leaves the keyboard focus in the input.
        focusPolicy: Qt.NoFocus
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
    }

    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 4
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
