import QtQuick
import QtQuick.Controls.Basic
import Velnora.Answer
import Velnora.Conversation

// What an empty chat shows before its first question: a greeting (add a key, the notes ready
// with starter questions, or a welcome), the prompts of the connected systems and the recent
// chats. Every button goes through the model.
Item {
    id: empty

    required property EmptyStateModel model

    // "Open Settings": the settings' AI section.
    signal settingsRequested()

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: empty.width
        spacing: 0

        // No provider yet.
        Column {
            objectName: "apiKeyGreeting"
            visible: empty.model.greeting === EmptyStateModel.AddApiKey
            width: parent.width
            topPadding: 28
            bottomPadding: 28
            spacing: 10

            SymbolIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: SymbolNames.iconFor("key.fill")
                size: 24
                color: Qt.rgba(ChatPalette.orange.r, ChatPalette.orange.g, ChatPalette.orange.b, 0.8)
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Add an API key to get started"
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Qt.rgba(1, 1, 1, 0.9)
            }
            Text {
                x: 20
                width: parent.width - 40
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Open Settings → AI, choose a provider, and paste your API key.\n"
                      + "Claude, OpenAI, Gemini, Groq, and local Ollama are supported."
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Qt.rgba(1, 1, 1, 0.5)
            }
            AbstractButton {
                id: openSettings
                objectName: "openSettingsButton"
                anchors.horizontalCenter: parent.horizontalCenter
                focusPolicy: Qt.NoFocus
                hoverEnabled: true
                implicitWidth: settingsLabel.implicitWidth + 28
                implicitHeight: settingsLabel.implicitHeight + 12
                onClicked: empty.settingsRequested()
                background: Rectangle {
                    radius: 8
                    color: Qt.rgba(ChatPalette.orange.r, ChatPalette.orange.g, ChatPalette.orange.b,
                                   openSettings.hovered ? 0.28 : 0.2)
                }
                contentItem: null
                Item {
                    anchors.fill: parent
                    Row {
                        id: settingsLabel
                        anchors.centerIn: parent
                        spacing: 5
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: SymbolNames.iconFor("gear")
                            size: 12
                            color: Qt.rgba(1, 1, 1, 0.9)
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Open Settings"
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            color: Qt.rgba(1, 1, 1, 0.9)
                        }
                    }
                }
            }
        }

        // Notes ready to be asked about.
        Column {
            objectName: "notesGreeting"
            visible: empty.model.greeting === EmptyStateModel.NotesReady
            width: parent.width
            topPadding: 28
            bottomPadding: 28
            spacing: 16

            Column {
                width: parent.width
                spacing: 6
                SymbolIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: SymbolNames.iconFor("books.vertical.fill")
                    size: 24
                    color: Qt.rgba(ChatPalette.accentColor.r, ChatPalette.accentColor.g, ChatPalette.accentColor.b, 0.9)
                }
                Text {
                    objectName: "notesTitle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: empty.model.notesTitle
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Qt.rgba(1, 1, 1, 0.9)
                }
                Text {
                    x: 16
                    width: parent.width - 32
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Ask anything. Answers come from your files, with the line they came from."
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Qt.rgba(1, 1, 1, 0.5)
                }
            }
            Column {
                x: 16
                width: parent.width - 32
                spacing: 6
                // A Repeater makes its items in contexts of their own, where Qt 6.4 refuses bound
                // components: they reach the view by its ids, which qmllint cannot follow.
                // qmllint disable unqualified
                Repeater {
                    model: empty.model.noteQuestions
                    PromptButton {
                        objectName: "noteQuestion"
                        required property string modelData
                        width: parent.width
                        prompt: modelData
                        textOpacity: 0.65
                        groundOpacity: 0.06
                        onClicked: empty.model.suggest(prompt)
                    }
                }
                // qmllint enable unqualified
            }
        }

        // A plain welcome.
        Column {
            objectName: "welcomeGreeting"
            visible: empty.model.greeting === EmptyStateModel.Welcome
            width: parent.width
            topPadding: 32
            bottomPadding: 32
            spacing: 10
            SymbolIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: SymbolNames.iconFor("sparkles")
                size: 28
                color: Qt.rgba(1, 1, 1, 0.3)
            }
            Text {
                objectName: "emptyGreeting"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "How can I help?"
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: Qt.rgba(1, 1, 1, 0.3)
            }
        }

        // The connected systems' prompts.
        Rectangle {
            visible: empty.model.platforms.length > 0
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.2 * 0.35)
        }
        Column {
            objectName: "connectorSuggestions"
            visible: empty.model.platforms.length > 0
            width: parent.width
            padding: 16
            spacing: 14
            // As above.
            // qmllint disable unqualified
            Repeater {
                model: empty.model.platforms
                Column {
                    id: section
                    required property var modelData
                    width: parent.width - 32
                    spacing: 6
                    Row {
                        spacing: 6
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: SymbolNames.iconFor(section.modelData.icon)
                            size: 11
                            color: Qt.rgba(1, 1, 1, 0.55)
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: String(section.modelData.title).toUpperCase()
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            font.letterSpacing: 0.4
                            color: Qt.rgba(1, 1, 1, 0.7)
                        }
                    }
                    Repeater {
                        model: section.modelData.prompts
                        PromptButton {
                            objectName: "connectorPrompt"
                            required property string modelData
                            width: section.width
                            prompt: modelData
                            textOpacity: 0.7
                            groundOpacity: 0.05
                            onClicked: empty.model.suggest(prompt)
                        }
                    }
                }
            }
            // qmllint enable unqualified
        }

        // The recent chats.
        Rectangle {
            visible: recentList.count > 0
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.2 * 0.35)
        }
        Column {
            objectName: "recentChats"
            visible: recentList.count > 0
            width: parent.width
            leftPadding: 4
            rightPadding: 4
            topPadding: 12
            bottomPadding: 12
            spacing: 2
            Text {
                leftPadding: 4
                bottomPadding: 4
                text: "Recent"
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Qt.rgba(1, 1, 1, 0.5)
            }
            Repeater {
                id: recentList
                model: empty.model.recent
                RecentThreadRow {
                    objectName: "recentRow"
                    width: parent.width - 8
                    onSelected: chatId => empty.model.selectThread(chatId)
                }
            }
        }
    }
}
