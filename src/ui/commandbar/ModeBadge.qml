import QtQuick
import Velnora.Conversation

// The query mode other than the normal one, by name, in its colour.
Text {
    id: badge

    // The view model's query mode.
    required property int mode

    visible: text !== ""
    text: ChatPalette.modeName(mode)
    textFormat: Text.PlainText
    font.pixelSize: 11
    font.weight: Font.DemiBold
    color: ChatPalette.modeColor(mode)
}
