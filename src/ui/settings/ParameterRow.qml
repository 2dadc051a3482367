import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// One parameter of the tool in the editor: name, type, required, and its description for the
// model; removing it is asked of the editor.
ColumnLayout {
    id: parameter

    required property var model
    required property int index
    // The names of the parameter types, in the order of `type`.
    property list<string> types

    signal removeRequested
    required property string parameterId
    required property string name
    required property int type
    required property string description
    required property bool required

    objectName: "parameter." + index
    Layout.fillWidth: true
    Layout.topMargin: 2
    Layout.bottomMargin: 2
    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        spacing: 6

        SettingsTextField {
            objectName: "parameterName"
            Layout.preferredWidth: 140
            placeholderText: "name"
            Accessible.name: "Parameter name"
            text: parameter.name
            onTextEdited: parameter.model.name = text
        }
        CategoryPicker {
            objectName: "parameterType"
            Layout.preferredWidth: 100
            model: parameter.types
            currentIndex: parameter.type
            Accessible.name: "Parameter type"
            onActivated: index => parameter.model.type = index
        }
        CheckBox {
            id: required

            objectName: "parameterRequired"
            text: "required"
            checked: parameter.required
            onToggled: parameter.model.required = checked
            font.pixelSize: 11
            contentItem: Text {
                leftPadding: required.indicator.width + 4
                text: required.text
                textFormat: Text.PlainText
                font: required.font
                color: "white"
                verticalAlignment: Text.AlignVCenter
            }
        }
        Item {
            Layout.fillWidth: true
        }
        SettingsButton {
            objectName: "removeParameter"
            small: true
            iconName: "trash-2"
            toolTip: "Remove"
            Accessible.name: "Remove parameter " + parameter.name
            onClicked: parameter.removeRequested()
        }
    }
    SettingsTextField {
        objectName: "parameterDescription"
        Layout.fillWidth: true
        placeholderText: "Description shown to the model"
        Accessible.name: "Parameter description"
        text: parameter.description
        onTextEdited: parameter.model.description = text
    }
}
