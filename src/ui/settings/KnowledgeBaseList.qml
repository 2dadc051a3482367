import QtQuick
import QtQuick.Controls.Basic
import Velnora.Settings

// The bases of the Knowledge page, in the store's order. Rows are made as they scroll into view,
// so a long list opens as fast as a short one.
ListView {
    id: list

    required property KnowledgeSettingsModel knowledge

    // A row's context click, at this point of the desktop.
    signal menuRequested(KnowledgeBaseRow row, point at)

    objectName: "knowledgeList"
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: knowledge.bases
    ScrollBar.vertical: ScrollBar {
        policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    delegate: KnowledgeBaseRow {
        id: row

        readonly property KnowledgeBaseList owner: ListView.view as KnowledgeBaseList

        width: owner ? owner.width : 0
        onActivate: owner.knowledge.toggleActive(baseId)
        onBuildWiki: owner.knowledge.buildWiki(baseId)
        onRemove: owner.knowledge.deleteBase(baseId)
        onMenuRequested: at => owner.menuRequested(row, at)
    }
}
