import QtQuick
import QtQuick.Controls.Basic
import Velnora.Answer
import Velnora.Conversation

// The chat header's title: a borderless button with the title and a chevron, or, while
// `editing`, the field that renames the chat. The field takes the keyboard when it shows; Return
// commits, Escape cancels, and the focus going elsewhere commits too.
Item {
    id: control

    property string title
    property bool isPickerOpen: false
    property bool canRename: false
    property bool editing: false
    property alias editText: field.text

    signal clicked()
    signal doubleClicked()
    signal contextMenuRequested(point screenPoint)
    signal committed()
    signal cancelled()

    implicitWidth: editing ? Math.min(280, Math.max(field.implicitWidth, 160)) : label.implicitWidth + 4 + chevron.width + 16
    implicitHeight: Math.max(label.implicitHeight, field.implicitHeight)

    Rectangle {
        id: button
        objectName: "chatTitleButton"
        visible: !control.editing
        anchors.fill: parent
        radius: 6
        color: Qt.rgba(1, 1, 1, control.isPickerOpen ? 0.08 : 0)

        Text {
            id: label
            objectName: "chatTitle"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, control.width - 16 - chevron.width - 4)
            topPadding: 4
            bottomPadding: 4
            text: control.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Qt.rgba(1, 1, 1, 0.95)
        }
        SymbolIcon {
            id: chevron
            x: label.x + label.width + 4
            anchors.verticalCenter: parent.verticalCenter
            name: SymbolNames.iconFor("chevron.down")
            size: 9
            color: Qt.rgba(1, 1, 1, 0.55)
        }

        HoverHandler {
            id: hover
        }
        ToolTip.visible: hover.hovered && !control.isPickerOpen
        ToolTip.delay: 800
        ToolTip.text: "Click to switch chat, double-click to rename"

        // A click waits out the double-click interval, so that a double click only renames.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: mouse => {
                if (mouse.button === Qt.RightButton)
                    control.contextMenuRequested(mapToGlobal(mouse.x, mouse.y))
                else
                    singleClick.restart()
            }
            onDoubleClicked: mouse => {
                if (mouse.button !== Qt.LeftButton)
                    return
                singleClick.stop()
                control.doubleClicked()
            }
        }
        Timer {
            id: singleClick
            // The style hints are QtGui's, which qmllint does not know.
            // qmllint disable type
            interval: Qt.styleHints.mouseDoubleClickInterval
            // qmllint enable type
            onTriggered: control.clicked()
        }
    }

    TextField {
        id: field
        objectName: "chatTitleField"
        visible: control.editing
        width: control.width
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 8
        rightPadding: 8
        topPadding: 4
        bottomPadding: 4
        placeholderText: "Chat title"
        placeholderTextColor: Qt.rgba(1, 1, 1, 0.35)
        font.pixelSize: 13
        font.weight: Font.Medium
        color: Qt.rgba(1, 1, 1, 0.95)
        selectionColor: Qt.rgba(0.35, 0.6, 1.0, 0.45)
        selectByMouse: true
        background: Rectangle {
            radius: 6
            color: Qt.rgba(1, 1, 1, 0.1)
        }

        onVisibleChanged: {
            if (visible) {
                forceActiveFocus()
                selectAll()
            }
        }
        onAccepted: control.committed()
        onActiveFocusChanged: {
            if (!activeFocus && control.editing)
                control.committed()
        }
        // Escape is the field's own while it has the keyboard: the panel's key rules leave it.
        Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
        Keys.onEscapePressed: control.cancelled()
    }
}
