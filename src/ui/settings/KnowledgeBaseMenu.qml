import QtQuick
import Velnora.Settings
import Velnora.Shell

// The context menu of a Knowledge page row: the row's toggle, its wiki build and its deletion. One
// serves every row; `row` is the one it was opened for.
PanelMenu {
    id: menu

    required property KnowledgeSettingsModel knowledge
    property KnowledgeBaseRow row: null

    objectName: "knowledgeBaseMenu"
    width: 190

    PanelMenuItem {
        objectName: "knowledgeBaseMenuActivate"
        text: menu.row && menu.row.isActive ? "Deactivate" : "Activate"
        symbol: menu.row && menu.row.isActive ? "circle" : "circle-check"
        onTriggered: menu.knowledge.toggleActive(menu.row.baseId)
    }
    PanelMenuItem {
        objectName: "knowledgeBaseMenuWiki"
        text: menu.row ? menu.row.wikiActionText : ""
        symbol: menu.row && menu.row.hasWiki ? "rotate-cw" : "library"
        onTriggered: menu.knowledge.buildWiki(menu.row.baseId)
    }
    PanelMenuSeparator {
    }
    PanelMenuItem {
        objectName: "knowledgeBaseMenuDelete"
        text: "Delete"
        symbol: "trash-2"
        destructive: true
        onTriggered: menu.knowledge.deleteBase(menu.row.baseId)
    }
}
