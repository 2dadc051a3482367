import QtQuick

// The title of a block of the custom tool editor.
Text {
    textFormat: Text.PlainText
    font.pixelSize: 12
    font.weight: Font.Bold
    color: "white"
}
