import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Velnora.CommandBar
import Velnora.Conversation
import Velnora.Shell

// The knowledge menu of the input row: the icon, accent-coloured while a base is active, with the
// active base's name beside it, and a menu above it (below where the screen has no room) that
// activates or deactivates a base or adds one.
AbstractButton {
    id: button

    required property KnowledgeStore store
    readonly property alias menu: menu

    // The menu closed; the keyboard goes back to the input.
    signal menuClosed()

    function toggleMenu() {
        if (menu.visible) {
            menu.close()
            return
        }
        const origin = button.mapToGlobal(0, 0)
        const place = PopupPlacement.position(Qt.rect(origin.x, origin.y, button.width, button.height),
                                              Qt.size(menu.width, menu.height),
                                              Qt.rect(button.Screen.virtualX, button.Screen.virtualY,
                                                      button.Screen.width, button.Screen.height))
        menu.openAt(Qt.point(place.x, place.y))
    }

    // A click leaves the keyboard in the input; Tab reaches it, and Space presses it.
    focusPolicy: Qt.TabFocus
    FocusRing {
        shown: button.visualFocus
    }
    hoverEnabled: true
    padding: 0
    implicitHeight: 20
    onClicked: toggleMenu()
    ToolTip.visible: hovered && !menu.visible
    ToolTip.delay: 600
    ToolTip.text: knowledge.toolTip
    background: null

    KnowledgeToggle {
        id: knowledge
        store: button.store
    }

    contentItem: Row {
        spacing: 3

        SymbolIcon {
            objectName: "knowledgeIcon"
            anchors.verticalCenter: parent.verticalCenter
            name: "file-search"
            size: 14
            color: knowledge.isActive ? ChatPalette.accentColor : Qt.rgba(1, 1, 1, 0.65)
        }
        Text {
            objectName: "activeKnowledgeBase"
            anchors.verticalCenter: parent.verticalCenter
            visible: text.length > 0
            width: Math.min(implicitWidth, 140)
            elide: Text.ElideRight
            text: knowledge.activeName
            textFormat: Text.PlainText
            font.pixelSize: 10
            color: ChatPalette.accentColor
        }
    }

    PanelMenu {
        id: menu
        objectName: "knowledgeMenu"
        owner: button
        width: 240
        onDismissed: button.menuClosed()

        Repeater {
            model: knowledge.bases

            PanelMenuItem {
                required property var modelData

                objectName: "knowledgeBaseChoice"
                text: modelData.name
                symbol: modelData.id === knowledge.activeId ? "circle-check" : "circle"
                // Qt 6.4 has no bound components: the handler reaches the menu's state by its
                // id, which qmllint cannot follow.
                // qmllint disable unqualified
                onTriggered: knowledge.choose(modelData.id)
                // qmllint enable unqualified
            }
        }
        PanelMenuSeparator {
            visible: knowledge.bases.length > 0
        }
        PanelMenuItem {
            objectName: "noKnowledgeBases"
            visible: knowledge.bases.length === 0
            enabled: false
            text: "No knowledge bases"
        }
        PanelMenuItem {
            objectName: "addKnowledgeFolder"
            text: "Add Folder…"
            symbol: "plus"
            enabled: !knowledge.isIngesting
            onTriggered: knowledge.addFolder()
        }
        PanelMenuItem {
            objectName: "addKnowledgeArchive"
            text: "Add ZIP Archive…"
            symbol: "plus"
            enabled: !knowledge.isIngesting
            onTriggered: knowledge.addZipArchive()
        }
    }
}
