import QtQuick
import QtQuick.Controls.Basic
import Velnora.Conversation

// The capsule with a cross that puts the follow-up questions away.
AbstractButton {
    id: chip

    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 6

    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: qsTr("Dismiss suggestions")

    contentItem: Item {
        implicitWidth: 9
        implicitHeight: 15

        SymbolIcon {
            anchors.centerIn: parent
            name: "x"
            size: 9
            color: Qt.rgba(1, 1, 1, chip.hovered ? 0.7 : 0.4)
        }
    }

    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(1, 1, 1, chip.hovered ? 0.10 : 0.04)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.06)
    }
}
