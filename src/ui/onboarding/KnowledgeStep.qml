import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shell

// The fourth step: the bases already there with their state, the Obsidian vaults found on this
// computer, one click each, and the way to choose any folder or ZIP archive.
FocusScope {
    id: step

    required property OnboardingViewModel viewModel

    function pressDefault() {
        nextButton.pressDefault()
    }

    OnboardingKnowledge {
        id: knowledge

        onboarding: step.viewModel
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 18

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Text {
                text: "Point Velnora at your notes"
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: SettingsPalette.primaryText
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: "Optional. Your Obsidian vault or any folder of Markdown, text and PDF files, so answers can come from your own files. Velnora reads them where they are. With a local model, nothing leaves this computer."
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: SettingsPalette.secondaryText
            }
        }

        Repeater {
            model: knowledge.shownBases

            Rectangle {
                id: baseRow

                required property var modelData

                objectName: "onboardingBase"
                Layout.fillWidth: true
                implicitHeight: baseLines.implicitHeight + 24
                radius: 10
                color: Qt.rgba(1, 1, 1, 0.08)

                RowLayout {
                    id: baseLines

                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 10

                    SettingsIcon {
                        name: baseRow.modelData.indexing ? "rotate-cw" : "circle-check"
                        size: 14
                        color: baseRow.modelData.indexing ? SettingsPalette.secondaryText : SettingsPalette.green
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1

                        Text {
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            text: baseRow.modelData.name
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: SettingsPalette.primaryText
                        }
                        Text {
                            objectName: "onboardingBaseDetail"
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            text: baseRow.modelData.detail
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: SettingsPalette.secondaryText
                        }
                    }
                }
            }
        }

        ColumnLayout {
            visible: knowledge.foundVaultCount > 0
            Layout.fillWidth: true
            spacing: 6

            Text {
                text: "Found on this computer"
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: Font.Medium
                color: SettingsPalette.secondaryText
            }
            Repeater {
                model: knowledge.shownVaults

                delegate: VaultButton {
                    Layout.fillWidth: true
                }

                onItemAdded: (index, item) => {
                    const vault = item as VaultButton
                    vault.clicked.connect(() => knowledge.addVault(vault.modelData.path))
                }
            }
        }

        RowLayout {
            visible: knowledge.isIngesting
            Layout.fillWidth: true
            spacing: 10

            ProgressSpinner {
            }
            Text {
                objectName: "onboardingIngest"
                text: knowledge.ingestText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: SettingsPalette.secondaryText
            }
        }
        RowLayout {
            visible: !knowledge.isIngesting
            Layout.fillWidth: true
            spacing: 8

            Button {
                id: chooseFolder

                objectName: "chooseFolder"
                Layout.fillWidth: true
                focusPolicy: Qt.StrongFocus
                text: knowledge.hasBases ? "Add another folder…" : "Choose a folder…"
                Accessible.name: text
                Keys.onReturnPressed: clicked()
                onClicked: knowledge.chooseFolder()
                contentItem: Row {
                    spacing: 8

                    SettingsIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "folder"
                        size: 14
                        color: SettingsPalette.primaryText
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: chooseFolder.text
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: SettingsPalette.primaryText
                    }
                }
                background: Rectangle {
                    implicitHeight: knowledge.hasBases || knowledge.foundVaultCount > 0 ? 40 : 90
                    radius: 10
                    color: chooseFolder.hovered ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(1, 1, 1, 0.06)
                    border.width: chooseFolder.visualFocus ? 2 : 1
                    border.color: chooseFolder.visualFocus ? "white" : Qt.rgba(1, 1, 1, 0.25)
                }
            }
            OnboardingTextButton {
                objectName: "chooseZip"
                text: "ZIP archive…"
                onClicked: knowledge.chooseZipArchive()
            }
        }

        Item {
            Layout.fillHeight: true
        }
        RowLayout {
            Layout.fillWidth: true

            OnboardingTextButton {
                objectName: "knowledgeBack"
                text: "Back"
                onClicked: step.viewModel.back()
            }
            Item {
                Layout.fillWidth: true
            }
            OnboardingNextButton {
                id: nextButton

                ready: knowledge.hasBases
                onContinued: step.viewModel.next()
                onSkipped: step.viewModel.skip()
            }
        }
    }
}
