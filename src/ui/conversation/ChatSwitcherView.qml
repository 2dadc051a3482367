import QtQuick
import QtQuick.Controls.Basic
import Velnora.Answer
import Velnora.Conversation
import Velnora.Shell

// Jumps to any stored chat from the keyboard: a dimmed backdrop over the chat screen and a card
// near its top with a query field and the chats that match it, each with its title, a snippet of
// the matching text where there is one, and how long ago it changed. The arrows move the
// highlight, Return or a click opens a chat, Escape or a click on the backdrop closes.
Item {
    id: switcher

    required property ThreadStore threadStore
    property alias query: results.query
    // The panel's corners, which the backdrop follows.
    property real radius: 0

    signal openChat(string chatId)
    signal closeRequested()

    NumberAnimation on opacity {
        from: 0
        to: 1
        duration: 100
        easing.type: Easing.OutQuad
    }

    ChatSwitcherModel {
        id: results
        threadStore: switcher.threadStore
        onOpenRequested: chatId => switcher.openChat(chatId)
        onSelectedChanged: {
            if (selected >= 0 && selected < count)
                list.positionViewAtIndex(selected, ListView.Contain)
        }
    }

    Rectangle {
        objectName: "switcherBackdrop"
        anchors.fill: parent
        radius: switcher.radius
        color: Qt.rgba(0, 0, 0, 0.5)

        // Takes every click, so that none reaches the chat beneath.
        MouseArea {
            anchors.fill: parent
            onClicked: switcher.closeRequested()
        }
    }

    Item {
        id: card
        objectName: "switcherCard"
        y: 44
        width: Math.min(520, switcher.width - 40)
        height: content.implicitHeight
        anchors.horizontalCenter: parent.horizontalCenter

        // Clicks on the card stay on it.
        MouseArea {
            anchors.fill: parent
        }

        VisualEffectBackground {
            anchors.fill: parent
            radius: 12
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            // Opaque: the transcript does not show through the list.
            color: Qt.rgba(0.07, 0.07, 0.08, 1)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.1)
        }

        Column {
            id: content
            width: card.width

            Item {
                width: content.width
                height: field.implicitHeight + 24

                SymbolIcon {
                    id: glass
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: SymbolNames.iconFor("magnifyingglass")
                    size: 13
                    color: Qt.rgba(1, 1, 1, 0.4)
                }

                TextField {
                    id: field
                    objectName: "switcherQuery"
                    anchors.left: glass.right
                    anchors.leftMargin: 8
                    anchors.right: escHint.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    padding: 0
                    background: null
                    placeholderText: "Search chats"
                    placeholderTextColor: Qt.rgba(1, 1, 1, 0.35)
                    font.pixelSize: 15
                    color: Qt.rgba(1, 1, 1, 0.95)
                    selectionColor: Qt.rgba(0.35, 0.6, 1.0, 0.45)
                    selectByMouse: true
                    text: results.query
                    onTextChanged: results.query = text

                    Keys.onDownPressed: results.moveSelection(1)
                    Keys.onUpPressed: results.moveSelection(-1)
                    Keys.onReturnPressed: results.openSelected()
                    Keys.onEnterPressed: results.openSelected()
                    Keys.onEscapePressed: switcher.closeRequested()
                }

                Text {
                    id: escHint
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: "esc"
                    textFormat: Text.PlainText
                    font.family: "monospace"
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    color: Qt.rgba(1, 1, 1, 0.3)
                }
            }

            Rectangle {
                width: content.width
                height: 1
                color: Qt.rgba(1, 1, 1, 0.08)
            }

            Item {
                width: content.width
                height: results.listHeight

                Text {
                    objectName: "switcherEmpty"
                    visible: results.count === 0
                    width: parent.width
                    topPadding: 18
                    bottomPadding: 18
                    horizontalAlignment: Text.AlignHCenter
                    text: results.emptyText
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Qt.rgba(1, 1, 1, 0.4)
                }

                ListView {
                    id: list
                    objectName: "switcherList"
                    anchors.fill: parent
                    topMargin: 6
                    bottomMargin: 6
                    leftMargin: 6
                    rightMargin: 6
                    clip: true
                    spacing: 2
                    boundsBehavior: Flickable.StopAtBounds
                    model: results
                    ScrollBar.vertical: ScrollBar {}

                    // The rows reach the list's model by its id, which qmllint cannot follow in
                    // Qt 6.4.
                    // qmllint disable unqualified
                    delegate: Rectangle {
                        id: row

                        required property int index
                        required property string title
                        required property string snippet
                        required property string date
                        required property string hint

                        objectName: "switcherRow"
                        width: list.width - 12
                        height: texts.implicitHeight + 14
                        radius: 7
                        color: index === results.selected
                            ? Qt.rgba(ChatPalette.accentColor.r, ChatPalette.accentColor.g, ChatPalette.accentColor.b, 0.2)
                            : "transparent"

                        MouseArea {
                            anchors.fill: parent
                            onClicked: results.open(row.index)
                        }

                        Column {
                            id: texts
                            x: 10
                            y: 7
                            width: row.width - 20 - trailing.width - (trailing.width > 0 ? 10 : 0)
                            spacing: 2

                            Text {
                                objectName: "switcherRowTitle"
                                width: parent.width
                                text: row.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: 13
                                font.weight: Font.Medium
                                color: Qt.rgba(1, 1, 1, 0.9)
                            }
                            Text {
                                objectName: "switcherRowSnippet"
                                visible: row.snippet.length > 0
                                width: parent.width
                                text: row.snippet
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: 11
                                color: Qt.rgba(1, 1, 1, 0.45)
                            }
                        }

                        Row {
                            id: trailing
                            anchors.right: parent.right
                            anchors.rightMargin: 10
                            y: 7 + (16 - height) / 2
                            spacing: 10

                            Text {
                                visible: row.date.length > 0
                                text: row.date
                                textFormat: Text.PlainText
                                font.pixelSize: 10
                                color: Qt.rgba(1, 1, 1, 0.35)
                            }
                            Text {
                                objectName: "switcherRowHint"
                                visible: row.hint.length > 0
                                text: row.hint
                                textFormat: Text.PlainText
                                font.family: "monospace"
                                font.pixelSize: 10
                                font.weight: Font.Medium
                                color: Qt.rgba(1, 1, 1, 0.35)
                            }
                        }
                    }
                    // qmllint enable unqualified
                }
            }
        }
    }

    // Once on screen, the query field takes the keyboard.
    Timer {
        interval: 0
        running: true
        onTriggered: field.forceActiveFocus()
    }
}
