pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shell

// The local-model setup: whether the local server answers (checked each time the view is shown),
// how to start it when it does not, and when it does the active model, the suggested models, the
// model hub search with an exact-tag row, and the clean-up of leftover downloads. Pulls belong to
// the application, so a pull started here still shows when the pane comes back.
ColumnLayout {
    id: view

    required property SettingsStore settingsStore
    required property LocalModelPulls pulls

    spacing: 12

    OllamaSetupModel {
        id: setup

        store: view.settingsStore
        pulls: view.pulls
    }

    onVisibleChanged: {
        if (visible)
            setup.checkInstall()
    }
    Component.onCompleted: {
        if (visible)
            setup.checkInstall()
    }

    RowLayout {
        objectName: "ollamaChecking"
        visible: setup.state === OllamaSetupModel.Checking
        spacing: 8

        BusyIndicator {
            implicitWidth: 16
            implicitHeight: 16
            running: parent.visible
        }
        Text {
            text: "Looking for Ollama…"
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: SettingsPalette.secondaryText
        }
    }

    Rectangle {
        objectName: "ollamaDownCard"
        visible: setup.state === OllamaSetupModel.NotRunning
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight + 24
        radius: 10
        color: Qt.rgba(1, 1, 1, 0.08 * 0.6)

        ColumnLayout {
            id: card

            x: 12
            y: 12
            width: parent.width - 24
            spacing: 10

            RowLayout {
                spacing: 6

                SettingsIcon {
                    name: "power"
                    size: 13
                    color: SettingsPalette.primaryText
                }
                Text {
                    text: "Ollama isn't running yet"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: SettingsPalette.primaryText
                }
            }
            Text {
                Layout.fillWidth: true
                text: "Ollama runs AI models privately on this computer — nothing leaves the device. Install it, then start it: run \"ollama serve\" in a terminal, or start its system service (\"systemctl start ollama\"). Then come back and pick a model below."
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                color: SettingsPalette.secondaryText
            }
            RowLayout {
                spacing: 10

                SettingsButton {
                    objectName: "downloadOllama"
                    small: true
                    text: "Download Ollama →"
                    onClicked: setup.openDownloadPage()
                }
                SettingsButton {
                    objectName: "recheck"
                    small: true
                    text: "Recheck"
                    onClicked: setup.checkInstall()
                }
            }
        }
    }

    ColumnLayout {
        objectName: "ollamaModels"
        visible: setup.state === OllamaSetupModel.Running
        Layout.fillWidth: true
        spacing: 12

        RowLayout {
            visible: view.settingsStore.ollamaAvailableModels.length > 0
            Layout.fillWidth: true
            spacing: 8

            FieldLabel {
                text: "Active model"
            }
            CategoryPicker {
                objectName: "activeModelPicker"
                Layout.fillWidth: true
                Accessible.name: "Active model"
                model: view.settingsStore.ollamaAvailableModels
                currentIndex: model.indexOf(view.settingsStore.ollamaModel)
                displayText: currentIndex >= 0 ? currentText : ""
                onActivated: index => view.settingsStore.ollamaModel = view.settingsStore.ollamaAvailableModels[index]
            }
            SettingsButton {
                objectName: "refreshModels"
                small: true
                iconName: "rotate-cw"
                toolTip: "Check the server again"
                Accessible.name: "Check the server again"
                onClicked: setup.checkInstall()
            }
        }

        Text {
            objectName: "memoryLine"
            text: setup.memoryText
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.weight: Font.Medium
            color: SettingsPalette.secondaryText
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0

            Repeater {
                model: setup.suggestedModels

                SuggestedModelRow {
                    required property var modelData

                    Layout.fillWidth: true
                    pulls: view.pulls
                    model: modelData
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: SettingsPalette.divider
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                text: "Search open-source models"
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: Font.Medium
                color: SettingsPalette.secondaryText
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: searchRow.implicitHeight + 16
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.05)

                RowLayout {
                    id: searchRow

                    x: 8
                    y: 8
                    width: parent.width - 16
                    spacing: 6

                    SettingsIcon {
                        name: "search"
                        size: 11
                        color: SettingsPalette.secondaryText
                    }
                    TextField {
                        id: searchField

                        objectName: "hubSearchField"
                        Layout.fillWidth: true
                        placeholderText: "e.g. qwen, llama, phi, mistral…"
                        placeholderTextColor: SettingsPalette.tertiaryText
                        color: SettingsPalette.primaryText
                        font.pixelSize: 12
                        leftPadding: 0
                        topPadding: 0
                        bottomPadding: 0
                        background: null
                        Accessible.name: "Search open-source models"
                        onTextEdited: setup.search.query = text
                    }
                    BusyIndicator {
                        objectName: "hubSearching"
                        visible: setup.search.searching
                        implicitWidth: 14
                        implicitHeight: 14
                        running: visible
                    }
                }
            }

            RowLayout {
                objectName: "exactTagRow"
                visible: setup.search.exactTag.length > 0
                Layout.fillWidth: true
                spacing: 8

                Text {
                    text: "Pull exact Ollama tag:"
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    color: SettingsPalette.secondaryText
                }
                Text {
                    Layout.fillWidth: true
                    text: setup.search.exactTag
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 10
                    font.family: "monospace"
                    color: SettingsPalette.primaryText
                }
                Text {
                    visible: text.length > 0
                    text: exactControl.status.transferText
                    textFormat: Text.PlainText
                    font.pixelSize: 9
                    color: SettingsPalette.secondaryText
                }
                PullButton {
                    id: exactControl

                    objectName: "pullControl"
                    pulls: view.pulls
                    tag: setup.search.exactTag
                }
            }

            Repeater {
                model: setup.search.results

                HubResultRow {
                    Layout.fillWidth: true
                    pulls: view.pulls
                }
            }

            Text {
                objectName: "noHubResults"
                visible: setup.search.showsNoResults
                text: "No GGUF models found — try a broader term."
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: SettingsPalette.tertiaryText
            }
        }

        Rectangle {
            visible: setup.leftovers.showsCard
            Layout.fillWidth: true
            implicitHeight: 1
            color: SettingsPalette.divider
        }
        RowLayout {
            objectName: "leftoverCard"
            visible: setup.leftovers.showsCard
            Layout.fillWidth: true
            spacing: 10

            SettingsIcon {
                name: "trash-2"
                size: 14
                color: SettingsPalette.orange
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1

                Text {
                    text: "Incomplete downloads"
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: SettingsPalette.primaryText
                }
                Text {
                    objectName: "leftoverSize"
                    Layout.fillWidth: true
                    text: setup.leftovers.sizeText
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.pixelSize: 10
                    color: SettingsPalette.secondaryText
                }
            }
            SettingsButton {
                objectName: "cleanUp"
                small: true
                text: "Clean up"
                onClicked: setup.leftovers.cleanUp()
            }
        }
    }
}
