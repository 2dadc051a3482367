import QtQuick
import QtQuick.Layouts
import Velnora.Answer
import Velnora.Conversation
import Velnora.Shell

// The strip above the transcript: the open chat's title, which opens the chat picker on a click
// and turns into a rename field on a double click (or from its context menu), a banner for a
// temporary chat, and the toolbar: pin, temporary chat, sidebar, settings and close. Its empty
// parts move the panel.
Item {
    id: header

    required property CommandBarViewModel viewModel
    required property ThreadStore threadStore
    // Square without a compositor.
    property real popupRadius: 10
    property bool showsCloseButton: true

    readonly property bool isEditingTitle: titleControl.editing
    readonly property bool isPickerOpen: picker.visible

    signal settingsRequested()
    signal closeRequested()
    // Renaming ended, by Return, Escape or the focus going elsewhere.
    signal renameEnded()

    implicitHeight: column.implicitHeight

    function beginRename() {
        if (!chat.hasActiveThread)
            return
        titleControl.editText = chat.renameText()
        titleControl.editing = true
    }

    function commitRename() {
        chat.commitRename(titleControl.editText)
        titleControl.editing = false
        header.renameEnded()
    }

    function cancelRename() {
        titleControl.editing = false
        header.renameEnded()
    }

    function togglePicker() {
        if (picker.visible)
            picker.close()
        else
            picker.openAt(titleControl.mapToGlobal(0, titleControl.height + 4))
    }

    enum PickerChoice { OpenChat, NewChat, NewTemporaryChat }

    // The picker closes first; the chat changes on the next turn of the event loop.
    function dismissPicker(choice: int, chatId: string) {
        picker.close()
        afterPicker.choice = choice
        afterPicker.chatId = chatId
        afterPicker.restart()
    }

    Timer {
        id: afterPicker

        property int choice
        property string chatId

        interval: 0
        onTriggered: {
            switch (choice) {
            case ChatHeaderView.OpenChat:
                navigation.open(chatId)
                break
            case ChatHeaderView.NewChat:
                navigation.startNewChat(false)
                break
            case ChatHeaderView.NewTemporaryChat:
                navigation.startNewChat(true)
                break
            }
        }
    }

    ChatHeaderState {
        id: chat
        threadStore: header.threadStore
    }

    ChatNavigation {
        id: navigation
        viewModel: header.viewModel
        threadStore: header.threadStore
    }

    Shortcut {
        sequence: "Ctrl+Shift+N"
        onActivated: navigation.toggleTemporaryChat()
    }
    Shortcut {
        sequence: "Ctrl+,"
        onActivated: header.settingsRequested()
    }

    Column {
        id: column
        width: header.width

        Rectangle {
            objectName: "temporaryBanner"
            visible: chat.isTemporary
            width: column.width
            height: 24
            color: Qt.rgba(ChatPalette.accentColor.r, ChatPalette.accentColor.g, ChatPalette.accentColor.b, 0.18)

            Row {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: SymbolNames.iconFor("eyeglasses")
                    size: 11
                    color: ChatPalette.accentColor
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Temporary · not saved"
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Qt.rgba(1, 1, 1, 0.9)
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Qt.rgba(ChatPalette.accentColor.r, ChatPalette.accentColor.g, ChatPalette.accentColor.b, 0.4)
            }
        }

        Item {
            objectName: "chatHeaderRow"
            width: column.width
            height: row.implicitHeight + 16

            WindowDragArea {
                anchors.fill: parent
            }

            RowLayout {
                id: row
                x: 12
                width: parent.width - 24
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                ChatTitleControl {
                    id: titleControl
                    Layout.fillWidth: false
                    // The room the toolbar and the row's two gaps leave.
                    Layout.maximumWidth: row.width - toolbar.implicitWidth - 2 * row.spacing
                    title: chat.displayTitle
                    isPickerOpen: picker.visible
                    canRename: chat.hasActiveThread
                    onClicked: header.togglePicker()
                    onDoubleClicked: header.beginRename()
                    onContextMenuRequested: point => titleMenu.openAt(point)
                    onCommitted: header.commitRename()
                    onCancelled: header.cancelRename()
                }

                Item {
                    Layout.fillWidth: true
                }

                Row {
                    id: toolbar
                    spacing: 4

                    PanelToolbarButton {
                        objectName: "pinButton"
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: SymbolNames.iconFor(header.viewModel.isPinned ? "pin.fill" : "pin")
                        isActive: header.viewModel.isPinned
                        activeColor: ChatPalette.orange
                        help: header.viewModel.isPinned ? "Unpin (allow auto-close)" : "Pin (keep open)"
                        onClicked: header.viewModel.isPinned = !header.viewModel.isPinned
                    }
                    PanelToolbarButton {
                        objectName: "temporaryChatButton"
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: SymbolNames.iconFor("eyeglasses")
                        isActive: chat.isTemporary
                        activeColor: ChatPalette.accentColor
                        help: chat.isTemporary ? "Exit temporary chat (Ctrl+Shift+N)" : "New temporary chat (Ctrl+Shift+N)"
                        onClicked: navigation.toggleTemporaryChat()
                    }
                    PanelToolbarButton {
                        objectName: "sidebarButton"
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: SymbolNames.iconFor("sidebar.left")
                        isActive: header.viewModel.showThreads
                        activeColor: ChatPalette.accentColor
                        help: "Toggle sidebar"
                        onClicked: header.viewModel.showThreads = !header.viewModel.showThreads
                    }
                    PanelToolbarButton {
                        objectName: "settingsButton"
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: SymbolNames.iconFor("gearshape")
                        help: "Settings (Ctrl+,)"
                        onClicked: header.settingsRequested()
                    }
                    PanelToolbarButton {
                        objectName: "closeButton"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: header.showsCloseButton
                        symbol: SymbolNames.iconFor("xmark")
                        symbolSize: 11
                        frameSize: 16
                        help: "Close"
                        onClicked: header.closeRequested()
                    }
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Qt.rgba(1, 1, 1, 0.08)
            }
        }
    }

    PanelPopup {
        id: picker
        objectName: "threadPicker"
        owner: header
        radius: header.popupRadius
        width: 260
        height: pickerContent.contentHeight

        ThreadPickerPopover {
            id: pickerContent
            width: parent.width
            threadStore: header.threadStore
            onNewChat: header.dismissPicker(ChatHeaderView.NewChat, "")
            onNewTemporaryChat: header.dismissPicker(ChatHeaderView.NewTemporaryChat, "")
            onSelected: chatId => header.dismissPicker(ChatHeaderView.OpenChat, chatId)
            onDeleteRequested: chatId => navigation.deleteChat(chatId)
        }
    }

    PanelMenu {
        id: titleMenu
        objectName: "titleMenu"
        owner: header

        PanelMenuItem {
            text: "Rename chat"
            enabled: chat.hasActiveThread
            onTriggered: header.beginRename()
        }
    }
}
