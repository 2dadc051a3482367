import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// The Knowledge page: how many bases there are and which is active, the way to add a folder or a
// ZIP archive, the bases with their wikis, the wiki build's progress, and how the bases are used.
// It owns nothing: every text and every action goes through the page's model.
Item {
    id: page

    required property KnowledgeSettingsModel knowledge

    // The menus are windows of their own, made when first opened: windows are slow to make.
    function openAddMenu(control: Item) {
        if (!addMenu.item)
            addMenu.setSource("KnowledgeAddMenu.qml", {owner: page, knowledge: page.knowledge})
        const menu = addMenu.item as KnowledgeAddMenu
        const origin = control.mapToGlobal(0, control.height + 4)
        menu.openAt(Qt.point(origin.x + control.width - menu.width, origin.y))
    }
    function openRowMenu(row: KnowledgeBaseRow, at: point) {
        if (!rowMenu.item)
            rowMenu.setSource("KnowledgeBaseMenu.qml", {owner: page, knowledge: page.knowledge})
        const menu = rowMenu.item as KnowledgeBaseMenu
        menu.row = row
        menu.openAt(at)
    }

    Loader {
        id: addMenu
    }
    Loader {
        id: rowMenu
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            spacing: 10

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Text {
                    objectName: "knowledgeCount"
                    text: page.knowledge.countText
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: SettingsPalette.secondaryText
                }
                RowLayout {
                    visible: page.knowledge.activeText.length > 0
                    spacing: 4

                    Rectangle {
                        implicitWidth: 6
                        implicitHeight: 6
                        radius: 3
                        color: SettingsPalette.green
                    }
                    Text {
                        objectName: "knowledgeActive"
                        text: page.knowledge.activeText
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        color: SettingsPalette.green
                    }
                }
                Text {
                    objectName: "knowledgeStatus"
                    visible: text.length > 0
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    text: page.knowledge.statusLine
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    color: SettingsPalette.secondaryText
                }
            }
            RowLayout {
                visible: page.knowledge.isIngesting
                spacing: 6

                ProgressSpinner {
                }
                Text {
                    objectName: "knowledgeIngestProgress"
                    text: page.knowledge.ingestProgress
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: SettingsPalette.secondaryText
                }
            }
            SettingsButton {
                id: addButton

                objectName: "knowledgeAdd"
                visible: !page.knowledge.isIngesting
                small: true
                iconName: "plus"
                text: "Add ZIP or Folder"
                onClicked: page.openAddMenu(addButton)
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: SettingsPalette.divider
        }

        // The list form.
        KnowledgeBaseList {
            id: list

            visible: page.knowledge.bases.count > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            knowledge: page.knowledge
            onMenuRequested: (row, at) => page.openRowMenu(row, at)
        }

        Rectangle {
            visible: list.visible && page.knowledge.showsWikiStatus
            Layout.fillWidth: true
            implicitHeight: 1
            color: SettingsPalette.divider
        }
        WikiBuildStatusView {
            visible: list.visible && page.knowledge.showsWikiStatus
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            knowledge: page.knowledge
        }
        Rectangle {
            visible: list.visible
            Layout.fillWidth: true
            implicitHeight: 1
            color: SettingsPalette.divider
        }
        ColumnLayout {
            objectName: "knowledgeHowItWorks"
            visible: list.visible
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            spacing: 4

            Text {
                text: "How it works"
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: SettingsPalette.secondaryText
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: "When a question is about your own things, Velnora searches all your knowledge bases, PDFs included, and cites the file and line it used. The active one also comes with every question, so short notes in it need no search.\n\"Build Wiki\" has the AI write summary pages of a knowledge base, so answers about it get faster."
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: SettingsPalette.tertiaryText
            }
        }

        // The empty form.
        Item {
            objectName: "knowledgeEmptyState"
            visible: !list.visible
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                anchors.centerIn: parent
                width: parent.width - 64
                spacing: 12

                SettingsIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "file-search"
                    size: 36
                    color: SettingsPalette.tertiaryText
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "No knowledge bases yet"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: SettingsPalette.secondaryText
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Add a ZIP file or folder. Velnora will give the AI\na file tree and let it read files on demand."
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: SettingsPalette.tertiaryText
                }
                SettingsButton {
                    id: emptyAddButton

                    objectName: "knowledgeEmptyAdd"
                    Layout.alignment: Qt.AlignHCenter
                    iconName: "circle-plus"
                    text: "Add ZIP or Folder"
                    enabled: !page.knowledge.isIngesting
                    onClicked: page.openAddMenu(emptyAddButton)
                }
            }
        }
    }
}
