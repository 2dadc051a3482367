import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// The company skill as the model wrote it, to review and edit in place.
ColumnLayout {
    id: step

    required property CompanySetupViewModel vm

    spacing: 0

    ColumnLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 32
        Layout.rightMargin: 32
        Layout.topMargin: 24
        Layout.bottomMargin: 12
        spacing: 6

        RowLayout {
            spacing: 6

            SettingsIcon {
                name: "circle-check"
                size: 15
                color: SettingsPalette.green
            }
            Text {
                text: "Your company skill is ready"
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: SettingsPalette.green
            }
        }
        Text {
            Layout.fillWidth: true
            text: "Review it below. You can edit it directly before exporting."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: SettingsPalette.secondaryText
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Qt.rgba(1, 1, 1, 0.3 * 0.3)
    }
    ScrollView {
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        TextArea {
            objectName: "companySkillEditor"
            padding: 16
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font.family: "monospace"
            font.pixelSize: 12
            color: SettingsPalette.primaryText
            selectionColor: Qt.rgba(0.35, 0.6, 1.0, 0.45)
            selectByMouse: true
            text: step.vm.generatedSkill
            onTextChanged: step.vm.generatedSkill = text
            Accessible.name: "Company skill"
            background: null
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Qt.rgba(1, 1, 1, 0.3 * 0.3)
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 32
        Layout.rightMargin: 32
        Layout.topMargin: 10
        Layout.bottomMargin: 10
        spacing: 8

        SettingsIcon {
            name: "info"
            size: 11
            color: SettingsPalette.secondaryText
        }
        Text {
            Layout.fillWidth: true
            text: "The export bundle includes this skill and 3 onboarding questions for each agent."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: SettingsPalette.secondaryText
        }
    }
}
