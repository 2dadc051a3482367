import QtQuick
import Velnora.Shell

// What the panel shows until the conversation screens are wired in: the chrome, the product name in
// the bundled serif, the shortcut that summons it, and the pin that keeps it open.
Item {
    id: root

    required property QtObject panel
    required property string shortcutText

    VisualEffectBackground {
        anchors.fill: parent
        radius: root.panel.compositing ? 16 : 0
        border.color: Qt.rgba(1, 1, 1, 0.12)
        border.width: 1
    }

    WindowDragArea {
        anchors.fill: parent
    }

    Column {
        anchors.centerIn: parent
        spacing: 10

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Velnora"
            textFormat: Text.PlainText
            font.family: "Instrument Serif"
            font.pixelSize: 44
            color: "white"
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.shortcutText.length > 0
            text: root.shortcutText
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Qt.rgba(1, 1, 1, 0.55)
        }
    }

    Rectangle {
        id: pinButton

        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        width: 28
        height: 28
        radius: 6
        color: pinArea.containsMouse ? Qt.rgba(1, 1, 1, 0.08) : "transparent"

        Image {
            anchors.centerIn: parent
            sourceSize: Qt.size(16, 16)
            source: root.panel.pinned ? "image://icon/pin?color=%23f0756b" : "image://icon/pin-off?color=%23b3ffffff"
        }

        MouseArea {
            id: pinArea

            anchors.fill: parent
            hoverEnabled: true
            onClicked: root.panel.pinned = !root.panel.pinned
        }
    }
}
