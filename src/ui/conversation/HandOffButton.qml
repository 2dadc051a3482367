import QtQuick
import QtQuick.Controls.Basic
import Velnora.Shell

// The hand-off to the next query mode under an answer: its label on a capsule of its colour.
AbstractButton {
    id: button

    property string label
    property color tint: "white"

    focusPolicy: Qt.TabFocus
    FocusRing {
        shown: button.visualFocus
    }
    leftPadding: 8
    rightPadding: 8
    topPadding: 3
    bottomPadding: 3

    contentItem: Text {
        text: button.label
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.weight: Font.Medium
        color: button.tint
    }
    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(button.tint.r, button.tint.g, button.tint.b, 0.12)
    }
}
