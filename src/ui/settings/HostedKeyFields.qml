import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// The fields of a hosted backend: its model, its API key (stored in the keyring once typing
// pauses or the field is left) and the way to the provider's key page. Escape in the key field
// ends the edit and hands the keyboard back.
ColumnLayout {
    id: fields

    required property ProviderFields provider
    required property CredentialRefusals refusals
    property real spacingBetween: 10

    spacing: spacingBetween

    FieldLabel {
        text: "Model"
    }
    CategoryPicker {
        objectName: "modelPicker"
        Layout.fillWidth: true
        model: fields.provider.models
        currentIndex: fields.provider.modelIndex
        // A model that is not in the list still shows as chosen.
        displayText: fields.provider.model
        onActivated: index => fields.provider.model = fields.provider.models[index]
    }

    FieldLabel {
        text: "API Key"
    }
    SettingsTextField {
        id: keyField

        objectName: "apiKeyField"
        Layout.fillWidth: true
        echoMode: TextInput.Password
        placeholderText: fields.provider.label + " API key"
        text: fields.provider.key ? fields.provider.key.text : ""
        onTextEdited: {
            fields.refusals.forget(fields.provider.keyAccount)
            if (fields.provider.key)
                fields.provider.key.text = text
        }
        onEditingFinished: {
            if (fields.provider.key)
                fields.provider.key.commit()
        }
        onEscaped: fields.forceActiveFocus()
    }
    CredentialRefusalNote {
        Layout.fillWidth: true
        refusals: fields.refusals
        account: fields.provider.keyAccount
    }

    Text {
        objectName: "keyPageLink"
        text: "Get API key →"
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: link.containsMouse ? Qt.rgba(1, 1, 1, 0.8) : SettingsPalette.secondaryText

        MouseArea {
            id: link

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: Qt.openUrlExternally(fields.provider.keyPage)
        }
    }
}
