import QtQuick
import QtQuick.Controls.Basic
import Velnora.Conversation
import Velnora.Shell

// Starts and stops dictation. While it records it shows a red stop symbol that pulses; in every
// other state the microphone, and a press starts a dictation.
AbstractButton {
    id: button

    // None hides the button.
    required property VoiceRecorder voice

    readonly property bool recording: voice !== null && voice.state === VoiceRecorder.Recording
    readonly property alias tip: tip

    visible: voice !== null

    // A click leaves the keyboard in the input; Tab reaches it, and Space presses it.
    focusPolicy: Qt.TabFocus
    FocusRing {
        shown: button.visualFocus
    }
    implicitWidth: 20
    implicitHeight: 20
    hoverEnabled: true
    onClicked: {
        if (recording)
            voice.stop()
        else
            voice.start()
    }

    // A tip of its own: the shared one keeps the text it opened with.
    ToolTip {
        id: tip
        visible: button.hovered
        delay: 600
        text: button.recording ? "Stop recording" : "Voice input"
    }

    background: null
    contentItem: Item {
        SymbolIcon {
            objectName: "micSymbol"
            anchors.centerIn: parent
            name: SymbolNames.iconFor(button.recording ? "stop.circle.fill" : "mic")
            size: 14
            color: button.recording ? ChatPalette.red : Qt.rgba(1, 1, 1, 0.65)

            SequentialAnimation on opacity {
                running: button.recording
                loops: Animation.Infinite
                alwaysRunToEnd: true
                NumberAnimation { to: 0.35; duration: 550; easing.type: Easing.InOutSine }
                NumberAnimation { to: 1; duration: 550; easing.type: Easing.InOutSine }
            }
        }
    }
}
