import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// One base of the Knowledge page: the active mark, the name with the "Wiki" badge, the file count
// and the source, and, while the pointer is over the row, the wiki and delete buttons. A context
// click asks the page for the menu that offers the same at any time.
Item {
    id: row

    required property string baseId
    required property string name
    required property string sourcePath
    required property string filesText
    required property bool isActive
    required property bool hasWiki
    readonly property bool hovering: hover.hovered
    readonly property string wikiActionText: hasWiki ? "Rebuild Wiki" : "Build Wiki"

    signal activate()
    signal buildWiki()
    signal remove()
    // A context click at this point of the desktop.
    signal menuRequested(point at)

    objectName: "knowledgeBaseRow"
    implicitHeight: layout.implicitHeight + 12

    HoverHandler {
        id: hover
    }

    // The whole row takes the context click, not only its drawn parts.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: mouse => {
            const point = row.mapToGlobal(mouse.x, mouse.y)
            row.menuRequested(Qt.point(point.x, point.y))
        }
    }

    RowLayout {
        id: layout

        x: 16
        y: 6
        width: row.width - 32
        spacing: 12

        AbstractButton {
            objectName: "knowledgeBaseActivate"
            implicitWidth: 16
            implicitHeight: 16
            focusPolicy: Qt.NoFocus
            hoverEnabled: true
            Accessible.name: (row.isActive ? "Deactivate " : "Activate ") + row.name
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: row.isActive ? "Deactivate" : "Activate"
            onClicked: row.activate()
            background: null
            contentItem: Item {
                Rectangle {
                    anchors.centerIn: parent
                    width: 11
                    height: 11
                    radius: 5.5
                    color: row.isActive ? SettingsPalette.green : "transparent"
                    border.width: row.isActive ? 0 : 1.5
                    border.color: SettingsPalette.secondaryText
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            RowLayout {
                spacing: 6

                Text {
                    objectName: "knowledgeBaseName"
                    Layout.maximumWidth: layout.width - 160
                    elide: Text.ElideRight
                    text: row.name
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: SettingsPalette.primaryText
                }
                Rectangle {
                    objectName: "knowledgeBaseWikiBadge"
                    visible: row.hasWiki
                    implicitWidth: badge.implicitWidth + 10
                    implicitHeight: badge.implicitHeight + 2
                    radius: height / 2
                    color: Qt.rgba(SettingsPalette.purple.r, SettingsPalette.purple.g, SettingsPalette.purple.b, 0.12)

                    Row {
                        id: badge

                        anchors.centerIn: parent
                        spacing: 3

                        SettingsIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "library"
                            size: 10
                            color: SettingsPalette.purple
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Wiki"
                            textFormat: Text.PlainText
                            font.pixelSize: 10
                            color: SettingsPalette.purple
                        }
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                Row {
                    spacing: 3

                    SettingsIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "file-text"
                        size: 11
                        color: SettingsPalette.tertiaryText
                    }
                    Text {
                        objectName: "knowledgeBaseFiles"
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.filesText
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: SettingsPalette.tertiaryText
                    }
                }
                Text {
                    objectName: "knowledgeBaseSource"
                    Layout.fillWidth: true
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    text: row.sourcePath
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: SettingsPalette.tertiaryText
                }
            }
        }

        RowButton {
            objectName: "knowledgeBaseWiki"
            shown: row.hovering
            iconName: row.hasWiki ? "rotate-cw" : "library"
            iconColor: Qt.rgba(SettingsPalette.purple.r, SettingsPalette.purple.g, SettingsPalette.purple.b, 0.8)
            toolTip: row.wikiActionText
            onClicked: row.buildWiki()
        }
        RowButton {
            objectName: "knowledgeBaseDelete"
            shown: row.hovering
            iconName: "trash-2"
            iconColor: Qt.rgba(SettingsPalette.red.r, SettingsPalette.red.g, SettingsPalette.red.b, 0.7)
            Accessible.name: "Delete " + row.name
            onClicked: row.remove()
        }
    }
}
