import QtQuick
import QtQuick.Controls.Basic
import Velnora.Shell

// A starter prompt of the empty chat: its text, wrapped, on a faint rounded ground across the
// width. Pressing it leaves the keyboard focus in the input.
AbstractButton {
    id: button

    property string prompt
    property real textOpacity: 0.65
    property real groundOpacity: 0.06

    focusPolicy: Qt.TabFocus
    FocusRing {
        shown: button.visualFocus
    }
    hoverEnabled: true
    implicitHeight: contentItem.implicitHeight
    text: prompt

    background: Rectangle {
        radius: 8
        color: Qt.rgba(1, 1, 1, button.groundOpacity + (button.hovered ? 0.04 : 0))
    }
    contentItem: Text {
        leftPadding: 12
        rightPadding: 12
        topPadding: 8
        bottomPadding: 8
        text: button.prompt
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Qt.rgba(1, 1, 1, button.textOpacity)
    }
}
