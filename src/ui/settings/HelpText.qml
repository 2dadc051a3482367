import QtQuick
import Velnora.Settings

// One of the settings' own help texts: code spans (between back quotes) in a monospaced face.
Text {
    id: help

    property string markdown

    text: HelpMarkup.richText(markdown)
    textFormat: Text.RichText
    wrapMode: Text.WordWrap
    font.pixelSize: 11
    color: SettingsPalette.secondaryText
}
