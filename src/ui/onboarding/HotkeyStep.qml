import QtQuick
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shell
import Velnora.Shortcuts

// The last step: setup is done, the summon shortcut once more, and "Done".
FocusScope {
    id: step

    required property OnboardingViewModel viewModel
    required property ShortcutGuide shortcuts

    function pressDefault() {
        viewModel.finish()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 20

        Item {
            Layout.fillHeight: true
        }
        SettingsIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "circle-check"
            size: 56
            color: SettingsPalette.green
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "You're all set"
            textFormat: Text.PlainText
            font.pixelSize: 26
            font.weight: Font.DemiBold
            color: SettingsPalette.primaryText
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10

            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Press this anywhere to summon Velnora:"
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: SettingsPalette.secondaryText
            }
            CurrentHotkeyDisplay {
                Layout.alignment: Qt.AlignHCenter
                shortcuts: step.shortcuts
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Try it now — Velnora switches straight to the chat."
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: SettingsPalette.secondaryText
            }
        }
        Item {
            Layout.fillHeight: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8

            OnboardingButton {
                objectName: "onboardingDone"
                Layout.fillWidth: true
                focus: true
                prominent: true
                text: "Done"
                onClicked: step.viewModel.finish()
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "You can change the shortcut in Settings → Shortcuts."
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: SettingsPalette.secondaryText
            }
        }
    }
}
