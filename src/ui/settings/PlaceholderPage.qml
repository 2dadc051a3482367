import QtQuick
import Velnora.Settings

// The page of a section whose settings are not built yet.
SettingsPage {
    id: page

    property string title

    SettingsCard {
        title: page.title

        Text {
            text: "These settings are not available in this version yet."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: SettingsPalette.secondaryText
        }
    }
}
