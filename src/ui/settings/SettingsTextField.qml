import QtQuick
import QtQuick.Controls.Basic

// A one-line text field with a rounded border, for the dark settings. Escape goes to the field
// before the screen: `escaped()` tells the page, which decides what it undoes.
TextField {
    id: field

    signal escaped()

    leftPadding: 8
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5
    font.pixelSize: 13
    color: "white"
    placeholderTextColor: Qt.rgba(1, 1, 1, 0.35)
    selectionColor: Qt.rgba(0.35, 0.6, 1.0, 0.45)
    selectByMouse: true

    Keys.onEscapePressed: event => {
        event.accepted = true
        field.escaped()
    }

    background: Rectangle {
        implicitWidth: 160
        implicitHeight: 26
        radius: 6
        color: Qt.rgba(1, 1, 1, 0.06)
        border.width: 1
        border.color: field.activeFocus ? Qt.rgba(0.94, 0.46, 0.42, 0.8) : Qt.rgba(1, 1, 1, 0.15)
    }
}
