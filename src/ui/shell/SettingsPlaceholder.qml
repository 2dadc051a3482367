import QtQuick
import QtQuick.Layouts
import Velnora.Shell

// The settings screen until the settings views exist: its title and the way back to the chat.
Item {
    id: root

    required property PanelRouter router
    property real radius: 16

    VisualEffectBackground {
        anchors.fill: parent
        radius: root.radius
    }

    WindowDragArea {
        anchors.fill: parent
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Settings"
            textFormat: Text.PlainText
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: "white"
        }

        PanelButton {
            objectName: "backToChat"
            Layout.alignment: Qt.AlignHCenter
            text: "Back to Chat"
            onClicked: root.router.screen = PanelScreen.Chat
        }
    }
}
