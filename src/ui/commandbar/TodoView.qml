import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.CommandBar
import Velnora.Conversation
import Velnora.Answer

// The to-do panel under the transcript: a header with "Clear done", the list (200 high at most,
// scrolling beyond) or "No todos yet", and a field that adds a to-do on Return or with its button.
ColumnLayout {
    id: panel

    required property TodoListModel todos

    readonly property alias field: field

    spacing: 0

    // Each showing starts with an empty field.
    onVisibleChanged: {
        if (!visible)
            field.text = ""
    }

    Item {
        Layout.fillWidth: true
        implicitHeight: Math.max(title.implicitHeight, clearDone.implicitHeight) + 16
        Text {
            id: title
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "Todos"
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Qt.rgba(1, 1, 1, 0.9)
        }
        AbstractButton {
            id: clearDone
            objectName: "clearDoneButton"
            visible: panel.todos.hasDone
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            focusPolicy: Qt.NoFocus
            hoverEnabled: true
            implicitWidth: clearLabel.implicitWidth
            implicitHeight: clearLabel.implicitHeight
            onClicked: panel.todos.clearCompleted()
            background: null
            contentItem: null
            Text {
                id: clearLabel
                text: "Clear done"
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Qt.rgba(1, 1, 1, clearDone.hovered ? 0.7 : 0.5)
            }
        }
    }

    Divider {}

    ListView {
        id: list
        objectName: "todoList"
        visible: panel.todos.count > 0
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, 200)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        model: panel.todos
        ScrollBar.vertical: ScrollBar {
            visible: list.contentHeight > list.height
        }
        // The list makes its rows in contexts of their own, where Qt 6.4 refuses bound
        // components: they reach the view by its ids, which qmllint cannot follow.
        // qmllint disable unqualified
        delegate: TodoRow {
            width: list.width
            onToggled: todoId => panel.todos.toggle(todoId)
            onRemoved: todoId => panel.todos.remove(todoId)
        }
        // qmllint enable unqualified
    }
    Text {
        objectName: "noTodos"
        visible: panel.todos.count === 0
        Layout.fillWidth: true
        topPadding: 20
        bottomPadding: 20
        horizontalAlignment: Text.AlignHCenter
        text: "No todos yet"
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: Qt.rgba(1, 1, 1, 0.3)
    }

    Divider {}

    Item {
        Layout.fillWidth: true
        implicitHeight: Math.max(field.implicitHeight, 18) + 16
        TextField {
            id: field
            objectName: "todoField"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 24 - add.width - 8
            placeholderText: "Add a todo…"
            placeholderTextColor: Qt.rgba(1, 1, 1, 0.35)
            color: Qt.rgba(1, 1, 1, 0.9)
            font.pixelSize: 13
            background: null
            padding: 0
            onAccepted: panel.addTyped()
        }
        AbstractButton {
            id: add
            objectName: "addTodoButton"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            focusPolicy: Qt.NoFocus
            enabled: panel.todos.canAdd(field.text)
            implicitWidth: 18
            implicitHeight: 18
            onClicked: panel.addTyped()
            background: null
            contentItem: SymbolIcon {
                name: SymbolNames.iconFor("plus.circle.fill")
                size: 16
                color: Qt.rgba(ChatPalette.blue.r, ChatPalette.blue.g, ChatPalette.blue.b, add.enabled ? 1 : 0.35)
            }
        }
    }

    // The text goes to the store as typed; the field empties either way.
    function addTyped() {
        panel.todos.add(field.text)
        field.text = ""
    }
}
