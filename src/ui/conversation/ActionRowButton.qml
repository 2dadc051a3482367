import QtQuick
import QtQuick.Controls.Basic
import Velnora.Answer
import Velnora.Conversation
import Velnora.Shell

// A button of an answer's action row: an icon and a short label, a highlight under the pointer,
// a press that shrinks and dims it, and, when it has a confirmation label, the confirmation in
// green for 1.2 seconds after a click.
AbstractButton {
    id: button

    property string symbol: ""
    property string label: ""
    property color color: Qt.rgba(1, 1, 1, 0.6)
    property string confirmationSymbol: ""
    property string confirmationLabel: ""
    property string help: ""
    property bool confirming: false
    // The icon pulses while the action runs (a reading aloud).
    property bool pulsing: false

    readonly property color foregroundColor: confirming ? ChatPalette.green : color

    // A click leaves the keyboard in the input; Tab reaches it, and Space presses it.
    focusPolicy: Qt.TabFocus
    FocusRing {
        shown: button.visualFocus
    }
    hoverEnabled: true
    leftPadding: 7
    rightPadding: 7
    topPadding: 4
    bottomPadding: 4

    ToolTip.visible: hovered && help.length > 0
    ToolTip.delay: 600
    ToolTip.text: help

    onClicked: {
        if (button.confirmationLabel.length === 0)
            return
        button.confirming = true
        // Every click shows it again; it ends 1.2 s after the first of them.
        if (!confirmationReset.running)
            confirmationReset.start()
    }

    Timer {
        id: confirmationReset
        interval: 1200
        onTriggered: button.confirming = false
    }

    // The press effect: scaled to 0.93 about the centre and drawn at 70 % while held.
    scale: pressed ? 0.93 : 1
    opacity: pressed ? 0.7 : 1
    Behavior on scale {
        NumberAnimation { duration: 80; easing.type: Easing.OutQuad }
    }
    Behavior on opacity {
        NumberAnimation { duration: 80; easing.type: Easing.OutQuad }
    }

    contentItem: Row {
        spacing: 4
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: SymbolNames.iconFor(button.confirming && button.confirmationSymbol.length > 0
                                      ? button.confirmationSymbol : button.symbol)
            size: 11
            color: button.foregroundColor

            SequentialAnimation on opacity {
                running: button.pulsing
                loops: Animation.Infinite
                alwaysRunToEnd: true
                NumberAnimation { to: 0.35; duration: 550; easing.type: Easing.InOutSine }
                NumberAnimation { to: 1; duration: 550; easing.type: Easing.InOutSine }
            }
        }
        Text {
            objectName: "actionLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: button.confirming && button.confirmationLabel.length > 0 ? button.confirmationLabel : button.label
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: button.foregroundColor
        }
    }

    background: Rectangle {
        radius: 5
        color: button.confirming ? Qt.rgba(ChatPalette.green.r, ChatPalette.green.g, ChatPalette.green.b, 0.12)
             : button.hovered ? Qt.rgba(1, 1, 1, 0.07) : "transparent"
        Behavior on color {
            ColorAnimation { duration: 100; easing.type: Easing.OutQuad }
        }
    }
}
