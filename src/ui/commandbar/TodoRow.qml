import QtQuick
import QtQuick.Controls.Basic
import Velnora.CommandBar
import Velnora.Conversation
import Velnora.Answer

// One to-do: its tick, its text (struck through once done, two lines at most) and its delete.
Item {
    id: row

    required property string todoId
    required property string text
    required property bool done

    signal toggled(string todoId)
    signal removed(string todoId)

    implicitHeight: Math.max(label.implicitHeight, 16) + 12

    AbstractButton {
        id: tick
        objectName: "todoTick"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.NoFocus
        implicitWidth: 16
        implicitHeight: 16
        onClicked: row.toggled(row.todoId)
        background: null
        contentItem: SymbolIcon {
            name: SymbolNames.iconFor(row.done ? "checkmark.circle.fill" : "circle")
            size: 14
            color: row.done ? ChatPalette.green : Qt.rgba(1, 1, 1, 0.5)
        }
    }
    Text {
        id: label
        objectName: "todoText"
        anchors.left: tick.right
        anchors.leftMargin: 8
        anchors.right: trash.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font.pixelSize: 13
        font.strikeout: row.done
        color: Qt.rgba(1, 1, 1, row.done ? 0.5 : 0.9)
    }
    AbstractButton {
        id: trash
        objectName: "todoDelete"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.NoFocus
        implicitWidth: 16
        implicitHeight: 16
        onClicked: row.removed(row.todoId)
        background: null
        contentItem: SymbolIcon {
            name: SymbolNames.iconFor("trash")
            size: 12
            color: Qt.rgba(1, 1, 1, 0.5 * 0.6)
        }
    }
    // The whole row takes clicks: one outside the buttons ticks the to-do.
    TapHandler {
        onTapped: row.toggled(row.todoId)
    }
}
