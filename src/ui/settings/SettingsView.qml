import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shell

// The settings screen: the sidebar with the way back to the chat, the header and one row per
// section the opt-in features allow, a divider, and the page of the selected section. It holds no
// state: the section comes in, and a chosen row or the way back go out as signals. A section
// whose row is hidden still shows its page. Every change of section makes the page anew.
Item {
    id: root

    required property SettingsEnvironment environment
    // A SettingsSection value.
    required property int section
    property real radius: 16

    signal sectionChosen(int section)
    signal backToChat()

    // The page of a section and what it is made with.
    function showPage() {
        const env = environment
        switch (section) {
        case SettingsSection.General:
            detail.setSource("GeneralSettingsTab.qml", {
                settingsStore: env.settingsStore,
                selectionAccess: env.selectionAccess,
                environment: env
            })
            break
        case SettingsSection.Ai:
            detail.setSource("AISettingsTab.qml", {
                settingsStore: env.settingsStore,
                workspace: env.workspace,
                refusals: env.credentialRefusals,
                localModelPulls: env.localModelPulls
            })
            break
        case SettingsSection.Tools:
            detail.setSource("ToolsSettingsTab.qml", {
                settingsStore: env.settingsStore,
                labs: env.labs,
                refusals: env.credentialRefusals,
                environment: env
            })
            break
        case SettingsSection.Memory:
            detail.setSource("MemorySettingsTab.qml", {memoryStore: env.memoryStore})
            break
        case SettingsSection.Knowledge:
            detail.setSource("KnowledgeSettingsView.qml", {knowledge: env.knowledge})
            break
        case SettingsSection.Skills:
            detail.setSource("SkillsSettingsView.qml", {skills: env.skills})
            break
        case SettingsSection.Labs:
            detail.setSource("LabsSettingsTab.qml", {labs: env.labs})
            break
        case SettingsSection.Company:
            detail.setSource("CompanySetupView.qml", {environment: env})
            break
        case SettingsSection.Usage:
            detail.setSource("UsageSettingsTab.qml", {settingsStore: env.settingsStore})
            break
        case SettingsSection.Shortcuts:
            if (env.shortcuts) {
                detail.setSource("ShortcutsSettingsTab.qml", {guide: env.shortcuts})
                break
            }
            detail.setSource("PlaceholderPage.qml", {title: env.sectionTitle(section)})
            break
        default:
            detail.setSource("PlaceholderPage.qml", {title: env.sectionTitle(section)})
        }
    }

    onSectionChanged: showPage()
    Component.onCompleted: showPage()

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: SettingsPalette.background
    }

    // The sidebar's fill, with the screen's rounding on its left only.
    Rectangle {
        width: sidebar.width
        height: parent.height
        radius: root.radius
        color: SettingsPalette.sidebar

        Rectangle {
            x: parent.width - width
            width: Math.min(root.radius, parent.width)
            height: parent.height
            color: SettingsPalette.sidebar
        }
    }

    ColumnLayout {
        id: sidebar

        width: 210
        height: parent.height
        spacing: 1

        Button {
            id: back

            objectName: "backToChat"
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 14
            leftPadding: 6
            rightPadding: 6
            topPadding: 4
            bottomPadding: 4
            focusPolicy: Qt.StrongFocus
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: "Back to chat (Esc)"
            onClicked: root.backToChat()

            contentItem: Row {
                spacing: 5

                SettingsIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron-left"
                    size: 12
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Chat"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
            }
            background: Rectangle {
                radius: 6
                color: back.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                border.width: back.visualFocus ? 1 : 0
                border.color: Qt.rgba(0.94, 0.46, 0.42, 0.6)
            }
        }

        // The header: a drag handle of the panel.
        Item {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 26

            WindowDragArea {
                anchors.fill: parent
            }

            Row {
                id: header

                x: 14
                y: 10
                spacing: 8

                SettingsIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "sparkles"
                    size: 15
                    color: SettingsPalette.accent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Velnora"
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: "white"
                }
            }
        }

        Repeater {
            model: SettingsSidebarModel {
                labs: root.environment.labs
            }
            delegate: SidebarRow {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
            }

            onItemAdded: (index, item) => {
                const row = item as SidebarRow
                row.isActive = Qt.binding(() => row.section === root.section)
                row.clicked.connect(() => root.sectionChosen(row.section))
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }

    Rectangle {
        x: sidebar.width
        width: 1
        height: parent.height
        color: SettingsPalette.divider
    }

    Loader {
        id: detail

        objectName: "settingsPage"
        x: sidebar.width + 1
        width: parent.width - x
        height: parent.height
    }
}
