import QtQuick
import QtQuick.Controls.Basic
import Velnora.Settings

// A link of a settings card ("Get … key →") that opens its page in the default browser; it
// takes the keyboard too, and Return or Space opens it.
AbstractButton {
    id: link

    property url url

    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    onClicked: Qt.openUrlExternally(url)

    contentItem: Text {
        text: link.text
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.underline: link.visualFocus
        color: link.hovered ? Qt.rgba(1, 1, 1, 0.8) : SettingsPalette.secondaryText
    }
    background: Item {}

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
