import QtQuick
import QtQuick.Controls.Basic
import Velnora.Answer
import Velnora.Conversation
import Velnora.Shell

// The chat screen's left column: every stored chat, newest first, the open one highlighted. A
// click opens a chat; a double click or "Rename" renames it in place (Return keeps the new title,
// Escape the old one); the trash button under the pointer and "Delete" remove it at once.
Item {
    id: sidebar

    required property CommandBarViewModel viewModel
    required property ThreadStore threadStore
    property real popupRadius: 8

    ChatNavigation {
        id: navigation
        viewModel: sidebar.viewModel
        threadStore: sidebar.threadStore
    }

    ThreadListModel {
        id: chats
        threadStore: sidebar.threadStore
    }

    Item {
        id: heading
        width: sidebar.width
        height: title.implicitHeight + 26

        Text {
            id: title
            x: 16
            y: 16
            text: "Chats"
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Qt.rgba(1, 1, 1, 0.95)
        }

        AbstractButton {
            id: newChat
            objectName: "sidebarNewChat"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: title.verticalCenter
            focusPolicy: Qt.TabFocus
            FocusRing {
                shown: newChat.visualFocus
            }
            hoverEnabled: true
            padding: 2
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: "New chat"
            Accessible.name: "New chat"
            contentItem: SymbolIcon {
                name: SymbolNames.iconFor("square.and.pencil")
                size: 13
                color: Qt.rgba(1, 1, 1, newChat.hovered ? 0.85 : 0.55)
            }
            background: null
            onClicked: navigation.startNewChat(false)
        }
    }

    Column {
        objectName: "sidebarEmpty"
        visible: chats.count === 0
        y: heading.height + 48
        width: sidebar.width
        spacing: 8

        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: SymbolNames.iconFor("bubble.left.and.bubble.right")
            size: 26
            color: Qt.rgba(1, 1, 1, 0.3)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No chats yet"
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Qt.rgba(1, 1, 1, 0.3)
        }
    }

    ListView {
        id: list
        objectName: "sidebarList"
        visible: chats.count > 0
        y: heading.height
        width: sidebar.width
        height: sidebar.height - heading.height
        leftMargin: 8
        rightMargin: 8
        bottomMargin: 12
        clip: true
        spacing: 1
        boundsBehavior: Flickable.StopAtBounds
        model: chats

        // The delegates reach the sidebar's objects by their ids, which qmllint cannot follow in
        // Qt 6.4.
        // qmllint disable unqualified
        delegate: ThreadRowView {
            id: rowView

            required property string chatId
            required property string title
            required property bool isActive

            width: list.width - 16
            entryTitle: title
            active: isActive
            onChosen: navigation.open(chatId)
            onDeleteRequested: navigation.deleteChat(chatId)
            onRenamed: text => navigation.rename(chatId, text)
            onContextMenuRequested: screenPoint => {
                rowMenu.row = rowView
                rowMenu.openAt(screenPoint)
            }
        }
        // qmllint enable unqualified
    }

    PanelMenu {
        id: rowMenu
        objectName: "sidebarMenu"
        owner: sidebar
        radius: sidebar.popupRadius

        property ThreadRowView row: null

        PanelMenuItem {
            text: "Rename"
            onTriggered: {
                if (rowMenu.row)
                    rowMenu.row.beginRename()
            }
        }
        PanelMenuSeparator {}
        PanelMenuItem {
            text: "Delete"
            symbol: SymbolNames.iconFor("trash")
            destructive: true
            onTriggered: {
                if (rowMenu.row)
                    rowMenu.row.deleteRequested()
            }
        }
    }
}
