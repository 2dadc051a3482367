import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// The company setup wizard: the progress, the current step, and the footer that moves between
// steps, exports the bundle and saves the skill to the team. A new wizard starts empty each time
// the page is made; everything it shows and does is its view model's.
ColumnLayout {
    id: view

    required property SettingsEnvironment environment

    spacing: 0

    CompanySetupViewModel {
        id: vm

        environment: view.environment
    }

    StepProgressBar {
        Layout.fillWidth: true
        Layout.leftMargin: 32
        Layout.rightMargin: 32
        Layout.topMargin: 28
        current: vm.step
        total: 4
    }

    StackLayout {
        objectName: "companySteps"
        Layout.fillWidth: true
        Layout.fillHeight: true
        currentIndex: vm.step

        BasicsStep {
            vm: vm
        }
        SupportStep {
            vm: vm
        }
        ToneStep {
            vm: vm
        }
        GeneratingStep {
            vm: vm
        }
        PreviewStep {
            vm: vm
        }
    }

    Rectangle {
        visible: vm.footerShown
        Layout.fillWidth: true
        implicitHeight: 1
        color: Qt.rgba(1, 1, 1, 0.3 * 0.3)
    }

    RowLayout {
        objectName: "companyFooter"
        visible: vm.footerShown
        Layout.fillWidth: true
        Layout.leftMargin: 32
        Layout.rightMargin: 32
        Layout.topMargin: 16
        Layout.bottomMargin: 16

        WizardButton {
            objectName: "companyBack"
            visible: vm.backShown
            horizontalInset: 0
            text: "Back"
            textColor: SettingsPalette.secondaryText
            onClicked: vm.back()
        }

        // On the preview: what became of an export or a save, or who may save to the team.
        ColumnLayout {
            visible: vm.step === CompanySetupViewModel.Preview
            Layout.fillWidth: true
            spacing: 2

            Text {
                objectName: "companyExportError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: vm.exportError
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                color: SettingsPalette.red
            }
            Text {
                objectName: "companyTeamError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: vm.teamSaveError
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                color: SettingsPalette.red
            }
            Text {
                objectName: "companyTeamNote"
                Layout.fillWidth: true
                visible: !vm.canSaveToTeam
                text: "Only your workspace's admin can save the skill to the team."
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                color: SettingsPalette.secondaryText
            }
        }

        Item {
            visible: vm.step !== CompanySetupViewModel.Preview
            Layout.fillWidth: true
        }

        WizardButton {
            objectName: "companyForward"
            visible: vm.forwardTitle.length > 0
            enabled: vm.canAdvance
            text: vm.forwardTitle
            textColor: enabled ? "white" : SettingsPalette.secondaryText
            fill: enabled ? SettingsPalette.blue : Qt.rgba(1, 1, 1, 0.55 * 0.2)
            onClicked: vm.next()
        }

        RowLayout {
            visible: vm.step === CompanySetupViewModel.Preview
            spacing: 8

            WizardButton {
                objectName: "companyExport"
                iconName: "share"
                text: "Export"
                textColor: SettingsPalette.secondaryText
                onClicked: vm.exportBundle()
            }
            WizardButton {
                objectName: "companySaveToTeam"
                visible: vm.canSaveToTeam
                enabled: !vm.savingToTeam
                busy: vm.savingToTeam
                iconName: vm.savedToTeam ? "check" : ""
                text: vm.savedToTeam ? "Saved to Team" : "Save to Team"
                textColor: vm.savedToTeam ? SettingsPalette.green : SettingsPalette.blue
                fill: Qt.rgba(textColor.r, textColor.g, textColor.b, 0.15)
                onClicked: vm.startSaveToTeam()
            }
        }
    }
}
