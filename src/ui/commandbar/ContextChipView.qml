import QtQuick
import QtQuick.Controls.Basic
import Velnora.Conversation

// The captured context waiting for the question, in one line, with a button that drops it.
Rectangle {
    id: chip

    required property string text

    signal dismissed()

    implicitHeight: Math.max(label.implicitHeight, dismiss.implicitHeight) + 10
    radius: 8
    color: Qt.rgba(1, 1, 1, 0.08)

    SymbolIcon {
        id: clip
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        name: SymbolNames.iconFor("paperclip")
        size: 11
        color: Qt.rgba(1, 1, 1, 0.55)
    }

    Text {
        id: label
        objectName: "contextText"
        anchors.left: clip.right
        anchors.leftMargin: 6
        anchors.right: dismiss.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: chip.text.replace(/\s+/g, " ").trim()
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 12
        color: Qt.rgba(1, 1, 1, 0.55)
    }

    AbstractButton {
        id: dismiss
        objectName: "dismissContext"
        // Pressing a control leaves the keyboard focus in the input.
        focusPolicy: Qt.NoFocus
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 14
        implicitHeight: 14
        hoverEnabled: true
        onClicked: chip.dismissed()
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: "Remove context"
        background: null
        contentItem: Item {
            SymbolIcon {
                anchors.centerIn: parent
                name: SymbolNames.iconFor("xmark.circle.fill")
                size: 12
                color: Qt.rgba(1, 1, 1, dismiss.hovered ? 0.55 : 0.3)
            }
        }
    }
}
