import QtQuick
import QtQuick.Controls.Basic
import Velnora.Answer
import Velnora.Conversation

// One chat of the picker: its title and how long ago it changed, and under the pointer a trash
// button that deletes it.
Rectangle {
    id: row

    property string entryTitle
    property string entryDate
    property bool active: false
    readonly property bool hovering: hover.hovered

    signal chosen()
    signal deleteRequested()

    objectName: "pickerRow"
    implicitHeight: texts.implicitHeight + 14
    radius: 7
    color: active ? Qt.rgba(ChatPalette.accentColor.r, ChatPalette.accentColor.g, ChatPalette.accentColor.b, 0.18)
                  : Qt.rgba(1, 1, 1, hovering ? 0.06 : 0)
    Behavior on color {
        ColorAnimation { duration: 100; easing.type: Easing.InOutQuad }
    }

    HoverHandler {
        id: hover
    }
    MouseArea {
        anchors.fill: parent
        onClicked: row.chosen()
    }

    Column {
        id: texts
        x: 8
        y: 7
        width: row.width - 16 - (trash.visible ? trash.width + 6 : 0)
        spacing: 1

        Text {
            objectName: "pickerRowTitle"
            width: parent.width
            text: row.entryTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 13
            color: row.active ? Qt.rgba(1, 1, 1, 0.95) : Qt.rgba(0.85, 0.85, 0.85, 1)
        }
        Text {
            text: row.entryDate
            textFormat: Text.PlainText
            font.pixelSize: 10
            color: Qt.rgba(1, 1, 1, 0.3)
        }
    }

    AbstractButton {
        id: trash
        objectName: "pickerRowDelete"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: opacity > 0
        opacity: row.hovering ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: 100; easing.type: Easing.InOutQuad }
        }
        focusPolicy: Qt.NoFocus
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
