import QtQuick
import QtQuick.Controls.Basic
import Velnora.Answer

// A button of the source preview's header: an icon and an optional text on a faint rounded fill.
AbstractButton {
    id: button

    property string symbol
    property string label
    property string help

    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4

    ToolTip.visible: hovered && help.length > 0
    ToolTip.delay: 500
    ToolTip.text: help
    Accessible.name: label.length > 0 ? label : help

    background: Rectangle {
        radius: 6
        color: Qt.rgba(1, 1, 1, button.hovered ? 0.12 : 0.08)
    }

    contentItem: Row {
        spacing: 4
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: button.symbol
            size: 10
            color: Qt.rgba(1, 1, 1, 0.75)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.label.length > 0
            text: button.label
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.weight: Font.Medium
            color: Qt.rgba(1, 1, 1, 0.75)
        }
    }
}
