import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shell

// The third step: the backend choice of the AI page in its flat form, "Ready to go" once the chosen
// backend can answer, and the way on.
FocusScope {
    id: step

    required property OnboardingViewModel viewModel
    required property SettingsEnvironment environment

    function pressDefault() {
        nextButton.pressDefault()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 18

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Text {
                text: "Pick your AI"
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: SettingsPalette.primaryText
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: "A local model runs on this computer, so nothing leaves it. Or use your own API key for Claude, GPT or Gemini; keys stay in your keyring."
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: SettingsPalette.secondaryText
            }
        }
        Flickable {
            id: scroller

            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: picker.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            AIProviderPickerView {
                id: picker

                width: scroller.width - 10
                flat: true
                settingsStore: step.environment.settingsStore
                workspace: step.environment.workspace
                refusals: step.environment.credentialRefusals
                localModelPulls: step.environment.localModelPulls
            }
        }
        RowLayout {
            objectName: "providerReady"
            visible: picker.choice.isConfigured
            spacing: 6

            SettingsIcon {
                name: "circle-check"
                size: 13
                color: SettingsPalette.green
            }
            Text {
                text: "Ready to go"
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: SettingsPalette.green
            }
        }
        RowLayout {
            Layout.fillWidth: true

            OnboardingTextButton {
                objectName: "providerBack"
                text: "Back"
                onClicked: step.viewModel.back()
            }
            Item {
                Layout.fillWidth: true
            }
            OnboardingNextButton {
                id: nextButton

                ready: picker.choice.isConfigured
                onContinued: step.viewModel.next()
                onSkipped: step.viewModel.skip()
            }
        }
    }
}
