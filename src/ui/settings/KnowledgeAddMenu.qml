import QtQuick
import Velnora.Settings
import Velnora.Shell

// The Knowledge page's menu behind "Add ZIP or Folder": no desktop dialog offers a folder or a
// file at once.
PanelMenu {
    id: menu

    required property KnowledgeSettingsModel knowledge

    objectName: "knowledgeAddMenu"
    width: 200

    PanelMenuItem {
        objectName: "knowledgeAddFolder"
        text: "Add Folder…"
        symbol: "folder"
        onTriggered: menu.knowledge.addFolder()
    }
    PanelMenuItem {
        objectName: "knowledgeAddArchive"
        text: "Add ZIP Archive…"
        symbol: "file-down"
        onTriggered: menu.knowledge.addZipArchive()
    }
}
