import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shell

// The fields of the local backend: the local-model setup, then "Advanced", which opens the
// server's address. The address is stored as it is typed and not checked.
ColumnLayout {
    id: fields

    required property SettingsStore settingsStore
    required property LocalModelPulls pulls
    property bool showAdvanced: false
    property real spacingBetween: 10

    spacing: spacingBetween

    OllamaSetupView {
        Layout.fillWidth: true
        settingsStore: fields.settingsStore
        pulls: fields.pulls
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6

        AbstractButton {
            id: advanced

            objectName: "advancedToggle"
            Layout.fillWidth: true
            focusPolicy: Qt.StrongFocus
            onClicked: fields.showAdvanced = !fields.showAdvanced

            contentItem: RowLayout {
                spacing: 5

                SettingsIcon {
                    name: fields.showAdvanced ? "chevron-down" : "chevron-right"
                    size: 10
                    color: SettingsPalette.secondaryText
                }
                Text {
                    text: "Advanced"
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: SettingsPalette.secondaryText
                }
                Item {
                    Layout.fillWidth: true
                }
            }
            background: Rectangle {
                color: "transparent"
                border.width: advanced.visualFocus ? 1 : 0
                border.color: SettingsPalette.accent
                radius: 4
            }
        }

        // The field's title stays above it once an address fills it.
        FieldLabel {
            objectName: "serverUrlLabel"
            visible: fields.showAdvanced
            text: "Server URL"
        }
        SettingsTextField {
            objectName: "serverUrlField"
            visible: fields.showAdvanced
            Accessible.name: "Server URL"
            Layout.fillWidth: true
            font.pixelSize: 11
            placeholderText: "Server URL"
            text: fields.settingsStore.ollamaBaseURL
            onTextEdited: fields.settingsStore.ollamaBaseURL = text
            onEscaped: fields.forceActiveFocus()
        }
    }
}
