import QtQuick
import QtQuick.Controls.Basic

// A text field of several lines in the custom tool editor, with the look of the one-line fields.
TextArea {
    id: area

    padding: 6
    wrapMode: TextEdit.Wrap
    font.pixelSize: 12
    color: "white"
    placeholderTextColor: Qt.rgba(1, 1, 1, 0.35)
    selectionColor: Qt.rgba(0.35, 0.6, 1.0, 0.45)
    selectByMouse: true

    background: Rectangle {
        radius: 6
        color: Qt.rgba(1, 1, 1, 0.06)
        border.width: 1
        border.color: area.activeFocus ? Qt.rgba(0.94, 0.46, 0.42, 0.8) : Qt.rgba(1, 1, 1, 0.15)
    }
}
