import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// The wiki build's line under the Knowledge page's list: a spinner while it runs, else a check
// (or a warning after an error), the store's progress text, and the pages written so far, listed
// when opened.
ColumnLayout {
    id: status

    required property KnowledgeSettingsModel knowledge
    property bool expanded: false

    spacing: 6
    onVisibleChanged: expanded = false

    RowLayout {
        Layout.fillWidth: true
        spacing: 6

        ProgressSpinner {
            visible: status.knowledge.isWikiBuilding
        }
        SettingsIcon {
            visible: !status.knowledge.isWikiBuilding
            name: status.knowledge.wikiBuildProgress.startsWith("Error: ") ? "triangle-alert" : "circle-check"
            size: 12
            color: status.knowledge.wikiBuildProgress.startsWith("Error: ") ? SettingsPalette.orange : SettingsPalette.green
        }
        Text {
            objectName: "wikiBuildProgress"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
            text: status.knowledge.wikiBuildProgress
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: SettingsPalette.secondaryText
        }
        AbstractButton {
            objectName: "wikiPagesToggle"
            visible: status.knowledge.wikiPagesWritten.length > 0
            focusPolicy: Qt.TabFocus
            Accessible.name: status.knowledge.wikiPagesText
            onClicked: status.expanded = !status.expanded
            background: null
            contentItem: Row {
                spacing: 4

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: status.knowledge.wikiPagesText
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    color: SettingsPalette.secondaryText
                }
                SettingsIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron-down"
                    rotation: status.expanded ? 180 : 0
                    size: 9
                    color: SettingsPalette.secondaryText
                }
            }
        }
    }

    Column {
        visible: status.expanded
        Layout.leftMargin: 18
        spacing: 2

        Repeater {
            model: status.knowledge.wikiPagesWritten

            Row {
                id: pageRow

                required property string modelData

                spacing: 4

                SettingsIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "file-text"
                    size: 10
                    color: SettingsPalette.tertiaryText
                }
                Text {
                    objectName: "wikiPageTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: pageRow.modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    color: SettingsPalette.secondaryText
                }
            }
        }
    }
}
