import QtQuick
import QtQuick.Controls.Basic
import Velnora.Answer
import Velnora.Conversation

// One chat of the sidebar. While renaming, its title is a field: Return hands the text over as
// it stands (the store trims it and ignores a blank one), Escape drops it; clicks elsewhere leave
// the field as it is.
Rectangle {
    id: row

    property string entryTitle
    property bool active: false
    property bool isEditing: false
    property alias editTitle: field.text
    readonly property bool hovering: hover.hovered

    signal chosen()
    signal deleteRequested()
    signal renamed(string text)
    signal contextMenuRequested(point screenPoint)

    function beginRename() {
        field.text = row.entryTitle
        row.isEditing = true
    }

    function commitRename() {
        row.isEditing = false
        row.renamed(field.text)
    }

    function cancelRename() {
        row.isEditing = false
    }

    objectName: "sidebarRow"
    implicitHeight: Math.max(label.implicitHeight, field.implicitHeight) + 16
    radius: 7
    color: Qt.rgba(1, 1, 1, active ? 0.12 : (hovering ? 0.06 : 0))
    Behavior on color {
        ColorAnimation { duration: 100; easing.type: Easing.InOutQuad }
    }

    HoverHandler {
        id: hover
    }
    // A click waits out the double-click interval, so that a double click only renames.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                row.contextMenuRequested(mapToGlobal(mouse.x, mouse.y))
            else if (!row.isEditing)
                singleClick.restart()
        }
        onDoubleClicked: mouse => {
            if (mouse.button !== Qt.LeftButton)
                return
            singleClick.stop()
            row.beginRename()
        }
    }
    Timer {
        id: singleClick
        // The style hints are QtGui's, which qmllint does not know.
        // qmllint disable type
        interval: Qt.styleHints.mouseDoubleClickInterval
        // qmllint enable type
        onTriggered: row.chosen()
    }

    Text {
        id: label
        objectName: "sidebarRowTitle"
        visible: !row.isEditing
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - 20 - (trash.visible ? trash.width : 0)
        text: row.entryTitle
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 13
        color: row.active ? Qt.rgba(1, 1, 1, 0.95) : Qt.rgba(0.72, 0.72, 0.72, 1)
    }

    TextField {
        id: field
        objectName: "sidebarRowField"
        visible: row.isEditing
        x: 10
        width: row.width - 20
        anchors.verticalCenter: parent.verticalCenter
        padding: 0
        background: null
        font.pixelSize: 13
        color: Qt.rgba(1, 1, 1, 0.95)
        selectionColor: Qt.rgba(0.35, 0.6, 1.0, 0.45)
        selectByMouse: true

        // Typing goes into the field at once.
        onVisibleChanged: {
            if (visible) {
                forceActiveFocus()
                selectAll()
            }
        }
        onAccepted: row.commitRename()
        // Escape is the field's own while it has the keyboard: the panel's key rules leave it.
        Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
        Keys.onEscapePressed: row.cancelRename()
    }

    AbstractButton {
        id: trash
        objectName: "sidebarRowDelete"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        visible: opacity > 0
        opacity: row.hovering && !row.isEditing ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: 100; easing.type: Easing.InOutQuad }
        }
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        padding: 2
        Accessible.name: "Delete chat"
        contentItem: SymbolIcon {
            name: SymbolNames.iconFor("trash")
            size: 11
            color: Qt.rgba(1, 1, 1, trash.hovered ? 0.85 : 0.55)
        }
        background: null
        onClicked: row.deleteRequested()
    }
}
