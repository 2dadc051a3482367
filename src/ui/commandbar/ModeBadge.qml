import QtQuick
import Velnora.Conversation

// The query mode other than the normal one, by name, in its colour.
Text {
    id: badge

    property int mode: 0

    readonly property var names: ["", "Plan", "Brainstorming", "Explore", "Verify"]

    text: names[mode] ?? ""
    textFormat: Text.PlainText
    font.pixelSize: 11
    font.weight: Font.DemiBold
    color: ChatPalette.modeColor(mode)
}
