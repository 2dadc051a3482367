import QtQuick
import Velnora.Settings

// A note of a settings card in the secondary style, or a hint in the tertiary one.
Text {
    property bool hint: false

    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    font.pixelSize: 11
    color: hint ? SettingsPalette.tertiaryText : SettingsPalette.secondaryText
}
