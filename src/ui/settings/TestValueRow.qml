import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// The value typed for one parameter in the editor's Test block, kept by name in `editor`.
RowLayout {
    id: testRow

    required property int index
    required property string name
    property CustomToolEditor editor

    Layout.fillWidth: true
    spacing: 6

    Text {
        Layout.preferredWidth: 120
        text: testRow.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: "monospace"
        font.pixelSize: 11
        color: "white"
    }
    SettingsTextField {
        objectName: "testValue." + testRow.index
        Layout.fillWidth: true
        placeholderText: "value"
        Accessible.name: "Test value of " + testRow.name
        text: testRow.editor ? testRow.editor.testValues[testRow.name] ?? "" : ""
        onTextEdited: testRow.editor.setTestValue(testRow.name, text)
    }
}
