import QtQuick
import QtQuick.Controls.Basic
import Velnora.CommandBar
import Velnora.Conversation

// The knowledge menu of the input row: the icon, accent-coloured while a base is active, with the
// active base's name beside it, and a menu that activates or deactivates a base or adds one.
AbstractButton {
    id: button

    required property KnowledgeStore store

    // The menu closed; the keyboard goes back to the input.
    signal menuClosed()

    // Pressing a control leaves the keyboard focus in the input.
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    padding: 0
    implicitHeight: 20
    onClicked: menu.open()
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

    // One line of the menu: a symbol and a text.
    component Choice: MenuItem {
        id: choice

        property string symbol
        property color symbolColor: Qt.rgba(1, 1, 1, 0.7)

        height: visible ? implicitHeight : 0
        implicitHeight: 28
        leftPadding: 10
        rightPadding: 10
        contentItem: Row {
            spacing: 8
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: choice.symbol.length > 0
                name: choice.symbol
                size: 13
                color: choice.enabled ? choice.symbolColor : Qt.rgba(1, 1, 1, 0.3)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: choice.availableWidth - 21
                elide: Text.ElideRight
                text: choice.text
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: choice.enabled ? "white" : Qt.rgba(1, 1, 1, 0.45)
            }
        }
        background: Rectangle {
            radius: 5
            color: choice.highlighted && choice.enabled ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
        }
    }

    Menu {
        id: menu
        objectName: "knowledgeMenu"

        y: -height - 6
        width: 240
        padding: 4
        onClosed: button.menuClosed()

        background: Rectangle {
            implicitWidth: 240
            radius: 8
            color: Qt.rgba(0.13, 0.14, 0.17, 1)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.15)
        }

        Instantiator {
            model: knowledge.bases
            delegate: Choice {
                required property var modelData
                objectName: "knowledgeBaseChoice"
                text: modelData.name
                readonly property bool isActive: modelData.id === knowledge.activeId
                symbol: isActive ? "circle-check" : "circle"
                symbolColor: isActive ? ChatPalette.accentColor : Qt.rgba(1, 1, 1, 0.7)
                // Qt 6.4 has no bound components: the delegate reaches the menu's state by its
                // id, which qmllint cannot follow.
                // qmllint disable unqualified
                onTriggered: knowledge.choose(modelData.id)
                // qmllint enable unqualified
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }

        MenuSeparator {
            visible: knowledge.bases.length > 0
            height: visible ? implicitHeight : 0
            contentItem: Rectangle {
                implicitHeight: 1
                color: Qt.rgba(1, 1, 1, 0.12)
            }
        }
        Choice {
            objectName: "noKnowledgeBases"
            visible: knowledge.bases.length === 0
            enabled: false
            text: "No knowledge bases"
        }
        Choice {
            objectName: "addKnowledgeFolder"
            text: "Add Folder…"
            symbol: "plus"
            enabled: !knowledge.isIngesting
            onTriggered: knowledge.addFolder()
        }
        Choice {
            objectName: "addKnowledgeArchive"
            text: "Add ZIP Archive…"
            symbol: "plus"
            enabled: !knowledge.isIngesting
            onTriggered: knowledge.addZipArchive()
        }
    }
}
