import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Answer
import Velnora.Shortcuts

// The recorder of one named shortcut: its current combination as a key cap. A click starts
// recording: the next key pressed with its modifiers becomes the combination (Escape too), while the
// global shortcuts are let go until that key is up again, so that holding it does not fire the new
// combination; a second click or moving the focus away ends it unchanged. The clear button leaves
// the name without a combination.
RowLayout {
    id: recorder

    required property ShortcutGuide guide
    required property string name
    required property string keys

    readonly property bool recording: field.activeFocus && recorder.guide.recording

    spacing: 4

    AbstractButton {
        id: field

        objectName: "recorder." + recorder.name
        implicitWidth: Math.max(120, implicitContentWidth + 16)
        implicitHeight: 26
        focusPolicy: Qt.StrongFocus
        Accessible.name: "Record a shortcut"

        // The keycode of the key just recorded, until it is let go; 0 for none.
        property int recordedKey: 0

        function stop() {
            recordedKey = 0
            if (recorder.guide.recording)
                recorder.guide.recording = false
        }

        onClicked: {
            if (recorder.recording) {
                stop()
                return
            }
            forceActiveFocus()
            recorder.guide.recording = true
        }
        onActiveFocusChanged: {
            if (!activeFocus)
                stop()
        }
        Keys.onPressed: event => {
            if (!recorder.recording)
                return
            event.accepted = true
            if (recordedKey === 0
                    && recorder.guide.record(recorder.name, event.nativeScanCode, event.modifiers, event.key, event.text))
                recordedKey = event.nativeScanCode
        }
        Keys.onReleased: event => {
            if (!recorder.recording)
                return
            event.accepted = true
            if (recordedKey !== 0 && event.nativeScanCode === recordedKey && !event.isAutoRepeat)
                stop()
        }

        contentItem: RecorderFace {
            keys: recorder.keys
            recording: recorder.recording && field.recordedKey === 0
        }
        background: Rectangle {
            radius: 6
            color: recorder.recording ? Qt.rgba(0.94, 0.46, 0.42, 0.12)
                                      : field.hovered ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(1, 1, 1, 0.04)
            border.width: recorder.recording || field.visualFocus ? 1 : 0.5
            border.color: recorder.recording || field.visualFocus ? Qt.rgba(0.94, 0.46, 0.42, 0.7)
                                                                   : Qt.rgba(1, 1, 1, 0.12)
        }
    }

    AbstractButton {
        id: clear

        objectName: "clear." + recorder.name
        opacity: recorder.keys !== "—" ? 1 : 0
        enabled: opacity > 0
        padding: 5
        implicitWidth: 10 + 2 * padding
        implicitHeight: 10 + 2 * padding
        focusPolicy: Qt.NoFocus
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: "Clear"
        onClicked: recorder.guide.clear(recorder.name)
        contentItem: SymbolIcon {
            name: "x"
            size: 10
            color: clear.hovered ? Qt.rgba(1, 1, 1, 0.85) : Qt.rgba(1, 1, 1, 0.4)
        }
        background: null
    }
}
