import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// The Skills page: the folders scanned for skills with the way to remove one, the Claude Code
// folder in one click or any folder through the open dialog, and the skills found. It owns
// nothing: the store keeps the list and rescans after each change. Opening the page reads the
// folders again, so a skill file edited meanwhile shows as it is now.
SettingsPage {
    id: page

    required property SkillsSettingsModel skills

    Component.onCompleted: skills.reload()

    SettingsCard {
        objectName: "skillFoldersCard"
        title: "Skill Folders"
        icon: "folder"

        Text {
            objectName: "noSkillFolders"
            visible: page.skills.folders.length === 0
            text: "No skill folders configured."
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: SettingsPalette.secondaryText
        }
        Repeater {
            model: page.skills.folders

            delegate: SkillFolderRow {
                Layout.fillWidth: true
            }

            onItemAdded: (index, item) => {
                const row = item as SkillFolderRow
                row.remove.connect(() => page.skills.removeFolder(row.modelData.path))
            }
        }
        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "Velnora scans these folders for skills (directories with SKILL.md, or .md files with frontmatter)."
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: SettingsPalette.secondaryText
        }
    }

    SettingsCard {
        RowLayout {
            objectName: "claudeSkillsAdded"
            visible: page.skills.hasClaudeCodeFolder
            spacing: 6

            SettingsIcon {
                name: "circle-check"
                size: 13
                color: SettingsPalette.green
            }
            Text {
                text: "Claude Code skills folder added"
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: SettingsPalette.green
            }
        }
        SettingsButton {
            objectName: "addClaudeSkills"
            visible: !page.skills.hasClaudeCodeFolder
            iconName: "circle-arrow-down"
            text: "Use Claude Code Skills (~/.claude/skills)"
            onClicked: page.skills.addClaudeCodeFolder()
        }
        SettingsButton {
            objectName: "addSkillFolder"
            iconName: "folder"
            text: "Add Custom Folder…"
            onClicked: page.skills.pickFolder()
        }
    }

    SettingsCard {
        objectName: "discoveredSkills"
        visible: page.skills.skills.length > 0
        title: page.skills.skillsHeader
        icon: "wand-sparkles"

        Repeater {
            model: page.skills.skills

            RowLayout {
                id: skillRow

                required property var modelData

                objectName: "skillRow"
                Layout.fillWidth: true
                Layout.topMargin: 2
                Layout.bottomMargin: 2
                spacing: 10

                SettingsIcon {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 1
                    Layout.preferredWidth: 16
                    name: "wand-sparkles"
                    size: 13
                    color: SettingsPalette.purple
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    Text {
                        objectName: "skillName"
                        text: "/" + skillRow.modelData.name
                        textFormat: Text.PlainText
                        font.family: "monospace"
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: SettingsPalette.primaryText
                    }
                    Text {
                        visible: text.length > 0
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        text: skillRow.modelData.description
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: SettingsPalette.secondaryText
                    }
                }
            }
        }
    }
}
