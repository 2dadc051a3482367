import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// One folder of the Skills page: its path, the home folder written "~", and the way to remove it.
RowLayout {
    id: row

    // "path" as stored, "shown" as the page writes it.
    required property var modelData

    signal remove()

    objectName: "skillFolderRow"
    spacing: 8

    SettingsIcon {
        Layout.preferredWidth: 16
        name: "folder"
        size: 13
        color: SettingsPalette.secondaryText
    }
    Text {
        objectName: "skillFolderPath"
        Layout.fillWidth: true
        elide: Text.ElideMiddle
        text: row.modelData.shown
        textFormat: Text.PlainText
        font.family: "monospace"
        font.pixelSize: 12
        color: SettingsPalette.primaryText
    }
    RowButton {
        objectName: "removeSkillFolder"
        iconName: "trash-2"
        iconColor: Qt.rgba(SettingsPalette.red.r, SettingsPalette.red.g, SettingsPalette.red.b, 0.7)
        toolTip: "Remove"
        Accessible.name: "Remove " + row.modelData.shown
        onClicked: row.remove()
    }
}
