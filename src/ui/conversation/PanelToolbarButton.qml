import QtQuick
import QtQuick.Controls.Basic
import Velnora.Answer
import Velnora.Shell

// A button of the chat header's toolbar: a symbol, white under the pointer and dimmed otherwise,
// or in its active colour while it is active.
AbstractButton {
    id: button

    property string symbol
    property real symbolSize: 13
    // The symbol's frame; the symbol's own size when 0.
    property real frameSize: 0
    property bool isActive: false
    property color activeColor: "white"
    property string help

    focusPolicy: Qt.TabFocus
    FocusRing {
        shown: button.visualFocus
    }
    hoverEnabled: true
    leftPadding: 5
    rightPadding: 5
    topPadding: 4
    bottomPadding: 4

    ToolTip.visible: hovered && help.length > 0
    ToolTip.delay: 600
    ToolTip.text: help
    Accessible.name: help

    contentItem: Item {
        implicitWidth: button.frameSize > 0 ? button.frameSize : button.symbolSize
        implicitHeight: implicitWidth

        SymbolIcon {
            anchors.centerIn: parent
            name: button.symbol
            size: button.symbolSize
            color: button.isActive ? button.activeColor
                                   : (button.hovered ? Qt.rgba(1, 1, 1, 0.95) : Qt.rgba(1, 1, 1, 0.55))
        }
    }

    background: Rectangle {
        radius: 6
        color: Qt.rgba(1, 1, 1, button.hovered ? 0.1 : 0)
        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.OutQuad }
        }
    }
}
