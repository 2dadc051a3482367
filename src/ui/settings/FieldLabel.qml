import QtQuick
import Velnora.Settings

// The title above a field of a settings card.
Text {
    textFormat: Text.PlainText
    font.pixelSize: 11
    font.weight: Font.Medium
    color: SettingsPalette.secondaryText
}
