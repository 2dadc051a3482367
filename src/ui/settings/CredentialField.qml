import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// A titled field of one setting of the Tools page (`settings.field(setting)`), held while the user types and stored when
// typing pauses or the field is left; for keys the text is masked and the keyring's refusal
// shows beside it. Escape ends the edit and hands the keyboard to `escapeTarget`.
ColumnLayout {
    id: box

    required property ToolsSettings settings
    required property string setting
    required property CredentialRefusals refusals
    required property string title
    required property Item escapeTarget
    property bool secret: true
    property string placeholder
    readonly property DeferredCredential credential: settings.store ? settings.field(setting) : null

    spacing: 4

    FieldLabel {
        Layout.fillWidth: true
        text: box.title
        wrapMode: Text.WordWrap
    }
    SettingsTextField {
        objectName: "field." + box.setting
        Layout.fillWidth: true
        echoMode: box.secret ? TextInput.Password : TextInput.Normal
        placeholderText: box.placeholder
        Accessible.name: box.title
        text: box.credential ? box.credential.text : ""
        onTextEdited: {
            box.refusals.forget(box.setting)
            if (box.credential)
                box.credential.text = text
        }
        onEditingFinished: {
            if (box.credential)
                box.credential.commit()
        }
        onEscaped: box.escapeTarget.forceActiveFocus()
    }
    CredentialRefusalNote {
        Layout.fillWidth: true
        refusals: box.refusals
        account: box.setting
    }
}
