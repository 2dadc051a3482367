import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// A symbol with a title and a detail line under it.
RowLayout {
    id: row

    required property string icon
    required property string title
    required property string detail

    spacing: 10

    SettingsIcon {
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 2
        Layout.preferredWidth: 20
        name: row.icon
        size: 14
        color: SettingsPalette.accent
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2

        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: row.title
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.Medium
            color: SettingsPalette.primaryText
        }
        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: row.detail
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: SettingsPalette.secondaryText
        }
    }
}
