import QtQuick
import QtQuick.Controls.Basic
import Velnora.Conversation
import Velnora.Shell

// The round send button in the colour of the query mode; dim and disabled while the input is empty.
AbstractButton {
    // A click leaves the keyboard in the input; Tab reaches it, and Space presses it.
    focusPolicy: Qt.TabFocus
    FocusRing {
        shown: button.visualFocus
    }
    id: button

    property color modeColor: ChatPalette.accentColor
    property bool hasText: false

    enabled: hasText
    implicitWidth: 28
    implicitHeight: 28
    hoverEnabled: true

    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: "Send (Ctrl+Return)"

    background: Rectangle {
        radius: 14
        color: button.hasText ? button.modeColor : Qt.rgba(1, 1, 1, 0.12)
    }
    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            name: "arrow-up"
            size: 13
            color: button.hasText ? "white" : Qt.rgba(1, 1, 1, 0.4)
        }
    }
}
