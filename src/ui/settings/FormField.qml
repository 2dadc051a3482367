import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// One question of the wizard: its label (with a red asterisk when an answer is needed), the hint
// above the editor, and the editor itself, which the user of the field places inside it.
ColumnLayout {
    id: field

    required property string label
    property string placeholder
    property bool required: false
    default property alias content: slot.data

    spacing: 6

    Row {
        spacing: 4

        Text {
            text: field.label
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.Medium
            color: SettingsPalette.primaryText
        }
        Text {
            visible: field.required
            text: "*"
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: SettingsPalette.red
        }
    }
    Text {
        Layout.fillWidth: true
        visible: field.placeholder.length > 0
        text: field.placeholder
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: SettingsPalette.secondaryText
    }
    Item {
        id: slot

        Layout.fillWidth: true
        implicitHeight: childrenRect.height
    }
}
