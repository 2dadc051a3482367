import QtQuick
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shell
import Velnora.Shortcuts

// The first step: the greeting, the summon shortcut, and "Get started".
FocusScope {
    id: step

    required property OnboardingViewModel viewModel
    required property ShortcutGuide shortcuts

    function pressDefault() {
        viewModel.next()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 20

        Item {
            Layout.fillHeight: true
        }
        SettingsIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "sparkles"
            size: 56
            color: SettingsPalette.accent
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Welcome to Velnora"
            textFormat: Text.PlainText
            font.pixelSize: 26
            font.weight: Font.DemiBold
            color: SettingsPalette.primaryText
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Velnora lives in your tray. Summon it from anywhere with:"
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: SettingsPalette.secondaryText
            }
            CurrentHotkeyDisplay {
                Layout.alignment: Qt.AlignHCenter
                shortcuts: step.shortcuts
            }
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 4
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "We'll walk you through a quick setup — about 60 seconds."
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: SettingsPalette.secondaryText
        }
        Item {
            Layout.fillHeight: true
        }
        OnboardingButton {
            objectName: "getStarted"
            Layout.fillWidth: true
            focus: true
            prominent: true
            text: "Get started"
            onClicked: step.viewModel.next()
        }
    }
}
