import QtQuick
import QtQuick.Controls.Basic
import Velnora.Conversation

// One follow-up question as a capsule: an arrow and the question on one line, brighter while the
// pointer is over it; the whole question is its tool tip.
AbstractButton {
    id: chip

    property string question
    // Room for the question inside the widest chip the overlay can hold.
    property real availableWidthForText: 100000

    // Pressing a control leaves the keyboard focus in the input.
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6

    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: chip.question

    contentItem: Row {
        spacing: 5

        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow-up-right"
            size: 9
            color: Qt.rgba(1, 1, 1, chip.hovered ? 0.7 : 0.4)
        }
        Text {
            objectName: "followUpText"
            anchors.verticalCenter: parent.verticalCenter
            // One line, cut at its end when the panel is narrower than the question.
            width: Math.min(implicitWidth, chip.availableWidthForText)
            text: chip.question
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 12
            color: Qt.rgba(1, 1, 1, chip.hovered ? 0.95 : 0.78)
        }
    }

    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(1, 1, 1, chip.hovered ? 0.10 : 0.06)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }
}
