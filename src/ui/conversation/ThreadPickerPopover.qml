import QtQuick
import QtQuick.Controls.Basic
import Velnora.Answer
import Velnora.Conversation

// The chat picker under the header's title: the fifteen most recent chats with the open one
// marked, and buttons for a new chat and a new temporary chat. A row opens its chat; its trash
// button deletes it at once, and the picker stays open.
Column {
    id: picker

    required property ThreadStore threadStore
    // The height the picker needs, from bindings alone: a Column lays itself out only while its
    // window shows, so its own implicit height is none until the picker is already open.
    readonly property real contentHeight: headingBox.height + 1 + (chats.count === 0 ? emptyText.height : list.height)

    signal newChat()
    signal newTemporaryChat()
    signal selected(string chatId)
    signal deleteRequested(string chatId)

    ThreadListModel {
        id: chats
        threadStore: picker.threadStore
        limit: 15
    }

    Item {
        id: headingBox
        width: picker.width
        height: heading.implicitHeight + 20

        Text {
            id: heading
            x: 12
            y: 12
            text: "Recent Chats"
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Qt.rgba(1, 1, 1, 0.55)
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 12
            y: 12 + (heading.implicitHeight - height) / 2
            spacing: 8

            PickerButton {
                objectName: "pickerNewTemporaryChat"
                symbol: SymbolNames.iconFor("eyeglasses")
                help: "New temporary chat (Ctrl+Shift+N)"
                onClicked: picker.newTemporaryChat()
            }
            PickerButton {
                objectName: "pickerNewChat"
                symbol: SymbolNames.iconFor("square.and.pencil")
                help: "New chat"
                onClicked: picker.newChat()
            }
        }
    }

    Rectangle {
        width: picker.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0.3 * 0.25)
    }

    Text {
        id: emptyText
        objectName: "pickerEmpty"
        visible: chats.count === 0
        width: picker.width
        topPadding: 20
        bottomPadding: 20
        horizontalAlignment: Text.AlignHCenter
        text: "No chats yet"
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Qt.rgba(1, 1, 1, 0.3)
    }

    ListView {
        id: list
        objectName: "pickerList"
        visible: chats.count > 0
        width: picker.width
        height: Math.min(contentHeight + 12, 320)
        topMargin: 6
        bottomMargin: 6
        leftMargin: 6
        rightMargin: 6
        clip: true
        spacing: 1
        boundsBehavior: Flickable.StopAtBounds
        model: chats

        // The delegates reach the picker by its id, which qmllint cannot follow in Qt 6.4.
        // qmllint disable unqualified
        delegate: ThreadPickerRow {
            required property string chatId
            required property string title
            required property string date
            required property bool isActive

            width: list.width - 12
            entryTitle: title
            entryDate: date
            active: isActive
            onChosen: picker.selected(chatId)
            onDeleteRequested: picker.deleteRequested(chatId)
        }
        // qmllint enable unqualified
    }

    component PickerButton: AbstractButton {
        id: pickerButton

        property string symbol
        property string help

        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        padding: 2
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: help
        Accessible.name: help

        contentItem: SymbolIcon {
            name: pickerButton.symbol
            size: 13
            color: Qt.rgba(1, 1, 1, pickerButton.hovered ? 0.85 : 0.55)
        }
        background: null
    }
}
