import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// The head of a wizard step: its symbol, title and one line on what the answers are for.
ColumnLayout {
    id: header

    required property string icon
    required property string title
    required property string subtitle

    spacing: 6

    SettingsIcon {
        name: header.icon
        size: 22
        color: Qt.rgba(0.039, 0.518, 1, 0.85)
    }
    Text {
        Layout.fillWidth: true
        text: header.title
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 17
        font.weight: Font.DemiBold
        color: SettingsPalette.primaryText
    }
    Text {
        Layout.fillWidth: true
        text: header.subtitle
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 13
        color: SettingsPalette.secondaryText
    }
}
