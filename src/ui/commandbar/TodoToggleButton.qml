import QtQuick
import QtQuick.Controls.Basic
import Velnora.CommandBar
import Velnora.Conversation
import Velnora.Answer
import Velnora.Shell

// The input row's to-do button: a checkbox with a badge counting the open to-dos; it opens and
// closes the to-do panel.
AbstractButton {
    id: button

    required property CommandBarViewModel viewModel

    readonly property TodoListModel todos: TodoListModel {
        viewModel: button.viewModel
    }
    readonly property bool open: viewModel.showTodos
    readonly property alias tip: tip

    // Only while the to-do list is among the features switched on.
    visible: todos.featureEnabled

    // A click leaves the keyboard in the input; Tab reaches it, and Space presses it.
    focusPolicy: Qt.TabFocus
    FocusRing {
        shown: button.visualFocus
    }
    implicitWidth: 20
    implicitHeight: 20
    hoverEnabled: true
    onClicked: viewModel.showTodos = !viewModel.showTodos

    // A tip of its own: the shared one keeps the text it opened with.
    ToolTip {
        id: tip
        visible: button.hovered
        delay: 600
        text: button.todos.toolTip
    }

    background: null
    contentItem: null
    Item {
        anchors.fill: parent
        SymbolIcon {
            objectName: "todoSymbol"
            anchors.centerIn: parent
            name: SymbolNames.iconFor(button.open ? "checkmark.square.fill" : "checkmark.square")
            size: 14
            color: button.open ? ChatPalette.accentColor : Qt.rgba(1, 1, 1, 0.65)
        }
        Rectangle {
            objectName: "todoBadge"
            visible: button.todos.pendingCount > 0
            // On the symbol's top-trailing corner, 6 right and 5 up.
            x: parent.width / 2 + 7 - width + 6
            y: parent.height / 2 - 7 - 5
            width: Math.max(height, badgeText.implicitWidth + 6)
            height: badgeText.implicitHeight + 1
            radius: height / 2
            color: ChatPalette.accentColor
            Text {
                id: badgeText
                objectName: "todoBadgeText"
                anchors.centerIn: parent
                text: String(button.todos.pendingCount)
                textFormat: Text.PlainText
                font.pixelSize: 8
                font.bold: true
                color: "white"
            }
        }
    }
}
