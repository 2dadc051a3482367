import QtQuick
import Velnora.Answer
import QtQuick.Controls.Basic

// The round button over the transcript's bottom-right corner that jumps to the newest message.
AbstractButton {
    // Pressing a control leaves the keyboard focus in the input.
    focusPolicy: Qt.NoFocus
    id: button

    implicitWidth: 28
    implicitHeight: 28
    hoverEnabled: true

    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: "Scroll to bottom"

    background: Rectangle {
        radius: width / 2
        color: Qt.rgba(0, 0, 0, 0.55)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.15)
    }
    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            name: "arrow-down"
            size: 12
            color: Qt.rgba(1, 1, 1, 0.85)
        }
    }
}
