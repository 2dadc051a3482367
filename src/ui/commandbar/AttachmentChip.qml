import QtQuick
import QtQuick.Controls.Basic
import Velnora.Conversation

// One pending attachment: its kind, its file name and a remove button.
Rectangle {
    id: chip

    property string filename
    property bool isImage

    signal remove()

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    radius: 8
    color: Qt.rgba(1, 1, 1, 0.15 * 0.55)

    Row {
        id: row
        x: 8
        y: 4
        spacing: 4

        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: chip.isImage ? "image" : "file-text"
            size: 11
            color: Qt.rgba(1, 1, 1, 0.55)
        }
        Text {
            objectName: "chipName"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 200)
            text: chip.filename
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 11
            color: Qt.rgba(1, 1, 1, 0.55)
        }
        AbstractButton {
            // Pressing a control leaves the keyboard focus in the input.
            focusPolicy: Qt.NoFocus
            objectName: "chipRemove"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 12
            implicitHeight: 12
            onClicked: chip.remove()
            background: null
            contentItem: SymbolIcon {
                name: "circle-x"
                size: 11
                color: Qt.rgba(1, 1, 1, 0.3)
            }
        }
    }
}
