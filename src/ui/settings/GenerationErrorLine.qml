import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// Why the last generation of the company skill failed; nothing while there is no message.
RowLayout {
    id: line

    required property string message

    visible: message.length > 0
    spacing: 6

    SettingsIcon {
        Layout.alignment: Qt.AlignTop
        name: "circle-alert"
        size: 12
        color: SettingsPalette.red
    }
    Text {
        objectName: "generationErrorText"
        Layout.fillWidth: true
        text: line.message
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        color: SettingsPalette.red
    }
}
