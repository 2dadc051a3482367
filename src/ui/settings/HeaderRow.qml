import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// One request header of the tool in the editor; removing it is asked of the editor.
RowLayout {
    id: header

    required property var model
    required property int index

    signal removeRequested
    required property string headerId
    required property string name
    required property string value

    objectName: "header." + index
    Layout.fillWidth: true
    spacing: 6

    SettingsTextField {
        objectName: "headerName"
        Layout.preferredWidth: 180
        placeholderText: "Header-Name"
        Accessible.name: "Header name"
        text: header.name
        onTextEdited: header.model.name = text
    }
    SettingsTextField {
        font.family: "monospace"
        objectName: "headerValue"
        Layout.fillWidth: true
        placeholderText: "value or {{secret:KEY}}"
        Accessible.name: "Header value"
        text: header.value
        onTextEdited: header.model.value = text
    }
    SettingsButton {
        objectName: "removeHeader"
        small: true
        iconName: "trash-2"
        toolTip: "Remove"
        Accessible.name: "Remove header " + header.name
        onClicked: header.removeRequested()
    }
}
