import QtQuick
import Velnora.Settings
import Velnora.Shortcuts

// The summon shortcut as key caps, one per modifier and then the key; "No shortcut set" when the
// user cleared it, and under the caps why it does not work, when it does not.
Column {
    id: display

    required property ShortcutGuide shortcuts
    // Read once, when the display is made.
    readonly property var caps: shortcuts ? shortcuts.keyCapsOf("togglePanel") : ["Ctrl", "Shift", "Space"]
    readonly property string problem: shortcuts ? shortcuts.problemOf("togglePanel") : ""

    spacing: 6

    Row {
        objectName: "hotkeyCaps"
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6
        visible: display.caps.length > 0

        Repeater {
            model: display.caps

            OnboardingKeyCap {
                required property string modelData

                objectName: "hotkeyCap"
                label: modelData
            }
        }
    }
    Text {
        objectName: "noHotkey"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: display.caps.length === 0
        text: "No shortcut set"
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: SettingsPalette.secondaryText
    }
    Text {
        objectName: "hotkeyProblem"
        width: Math.min(implicitWidth, 400)
        anchors.horizontalCenter: parent.horizontalCenter
        visible: display.problem.length > 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: display.problem
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: SettingsPalette.orange
    }
}
