import QtQuick
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shell

// The second step: why Velnora reads selected text and the way to let it. Where this session
// cannot give access, it says what is in the way and only skipping goes on.
FocusScope {
    id: step

    required property OnboardingViewModel viewModel
    readonly property bool granted: viewModel.accessibilityGranted
    readonly property bool unavailable: viewModel.accessUnavailable

    function pressDefault() {
        if (grant.enabled)
            viewModel.grantAccess()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 18

        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            SettingsIcon {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 48
                name: "hand"
                size: 32
                color: SettingsPalette.accent
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: "Velnora needs Accessibility access"
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    color: SettingsPalette.primaryText
                }
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: "Your desktop requires this for any app that reads selected text."
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: SettingsPalette.secondaryText
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: bullets.implicitHeight + 28
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.08)

            ColumnLayout {
                id: bullets

                x: 14
                y: 14
                width: parent.width - 28
                spacing: 12

                BulletRow {
                    Layout.fillWidth: true
                    icon: "text"
                    title: "Read highlighted text on demand"
                    detail: "When you press Ctrl+Shift+Space, we grab whatever you've selected so you can ask about it."
                }
                BulletRow {
                    Layout.fillWidth: true
                    icon: "shield-check"
                    title: "Nothing is read without your action"
                    detail: "We only read text when you explicitly invoke Velnora. No background logging."
                }
            }
        }
        RowLayout {
            objectName: "accessGranted"
            visible: step.granted
            spacing: 6

            SettingsIcon {
                name: "circle-check"
                size: 13
                color: SettingsPalette.green
            }
            Text {
                text: "Already granted — moving on…"
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: SettingsPalette.green
            }
        }
        Text {
            objectName: "accessProblem"
            visible: !step.granted && text.length > 0
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: step.viewModel.accessProblem
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: step.unavailable ? SettingsPalette.orange : SettingsPalette.secondaryText
        }
        Item {
            Layout.fillHeight: true
        }
        RowLayout {
            Layout.fillWidth: true

            OnboardingTextButton {
                objectName: "accessSkip"
                text: "Skip for now"
                onClicked: step.viewModel.skip()
            }
            Item {
                Layout.fillWidth: true
            }
            OnboardingButton {
                id: grant

                objectName: "grantAccess"
                Layout.minimumWidth: 120
                focus: true
                prominent: true
                text: "Grant Access"
                enabled: !step.granted && !step.unavailable
                onClicked: step.viewModel.grantAccess()
            }
        }
    }
}
