import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// Where the local-model setup (the server check, the installed models, downloads) will be; until
// it exists, it says where a local model is chosen.
Rectangle {
    implicitHeight: note.implicitHeight + 20
    radius: 10
    color: Qt.rgba(1, 1, 1, 0.05)

    RowLayout {
        id: note

        x: 10
        y: 10
        width: parent.width - 20
        spacing: 8

        SettingsIcon {
            Layout.alignment: Qt.AlignTop
            name: "cpu"
            size: 14
            color: SettingsPalette.secondaryText
        }
        Text {
            Layout.fillWidth: true
            text: "Setting up local models here (checking the server, downloading models) is not available in this version yet. The models your local server has installed are offered by the model picker under the chat's input."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: SettingsPalette.secondaryText
        }
    }
}
