import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// "Keyring secrets", collapsed until opened: a name and a hidden value go to the keyring on
// Save, and the reference to paste into a template shows for a moment. Secrets are never shown.
ColumnLayout {
    id: block

    required property CustomToolSecrets secrets
    property bool expanded: false

    spacing: 4

    AbstractButton {
        id: toggle

        objectName: "secretsToggle"
        focusPolicy: Qt.StrongFocus
        text: "Keyring secrets"
        Accessible.name: text
        onClicked: block.expanded = !block.expanded

        contentItem: RowLayout {
            spacing: 5

            SettingsIcon {
                name: block.expanded ? "chevron-down" : "chevron-right"
                size: 10
                color: SettingsPalette.secondaryText
            }
            Text {
                text: toggle.text
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: SettingsPalette.secondaryText
            }
        }
        background: Rectangle {
            color: "transparent"
            radius: 4
            border.width: toggle.visualFocus ? 1 : 0
            border.color: SettingsPalette.accent
        }
    }

    ColumnLayout {
        visible: block.expanded
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        spacing: 6

        HelpText {
            Layout.fillWidth: true
            font.pixelSize: 10
            markdown: "Store API keys here, reference as `{{secret:KEY}}`. Values never touch disk."
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            SettingsTextField {
                objectName: "secretName"
                Layout.preferredWidth: 180
                font.family: "monospace"
                placeholderText: "KEY_NAME"
                Accessible.name: "Secret name"
                text: block.secrets.newKey
                onTextEdited: block.secrets.newKey = text
            }
            SettingsTextField {
                objectName: "secretValue"
                Layout.fillWidth: true
                echoMode: TextInput.Password
                placeholderText: "value"
                Accessible.name: "Secret value"
                text: block.secrets.newValue
                onTextEdited: block.secrets.newValue = text
                onAccepted: block.secrets.saveSecret()
            }
            SettingsButton {
                objectName: "saveSecret"
                text: "Save"
                onClicked: block.secrets.saveSecret()
            }
        }
        RowLayout {
            objectName: "secretSaved"
            visible: block.secrets.savedFlash.length > 0
            spacing: 5

            SettingsIcon {
                name: "circle-check"
                size: 12
                color: SettingsPalette.green
            }
            Text {
                text: "Saved {{secret:" + block.secrets.savedFlash + "}}"
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: SettingsPalette.green
            }
        }
        RowLayout {
            objectName: "secretError"
            visible: block.secrets.error.length > 0
            Layout.fillWidth: true
            spacing: 5

            SettingsIcon {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                name: "triangle-alert"
                size: 12
                color: SettingsPalette.red
            }
            Text {
                Layout.fillWidth: true
                text: block.secrets.error
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                color: SettingsPalette.red
            }
        }
    }
}
