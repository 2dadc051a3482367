import QtQuick
import QtQuick.Controls.Basic
import Velnora.Conversation

// One entry of the slash-command palette: its icon, "/" and its name, its title, a "skill" badge
// for skills, and its description on a second line.
AbstractButton {
    // Pressing a control leaves the keyboard focus in the input.
    focusPolicy: Qt.NoFocus
    id: row

    property string name
    property string title
    property string description
    property string symbol
    property bool isSkill

    hoverEnabled: true
    implicitHeight: implicitContentHeight + 14

    background: Rectangle {
        radius: 8
        color: row.hovered ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
    }

    contentItem: Item {
        implicitHeight: childrenRect.height

        Row {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 24
            spacing: 12

            Item {
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                SymbolIcon {
                    anchors.centerIn: parent
                    name: SymbolNames.iconFor(row.symbol)
                    size: 14
                    color: row.isSkill ? ChatPalette.purple : ChatPalette.blue
                }
            }

            Column {
                spacing: 2
                width: parent.width - 32

                Row {
                    spacing: 6
                    Text {
                        objectName: "commandName"
                        text: "/" + row.name
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                    Text {
                        visible: row.title.length > 0
                        text: row.title
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: Qt.rgba(1, 1, 1, 0.6)
                    }
                    Rectangle {
                        visible: row.isSkill
                        anchors.verticalCenter: parent.verticalCenter
                        width: childrenRect.width + 8
                        height: childrenRect.height + 2
                        radius: height / 2
                        color: Qt.rgba(ChatPalette.purple.r, ChatPalette.purple.g, ChatPalette.purple.b, 0.35)
                        Text {
                            anchors.centerIn: parent
                            text: "skill"
                            textFormat: Text.PlainText
                            font.pixelSize: 9
                            font.weight: Font.Medium
                            color: Qt.rgba(1, 1, 1, 0.7)
                        }
                    }
                }
                Text {
                    width: parent.width
                    visible: text.length > 0
                    text: row.description
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 12
                    color: Qt.rgba(1, 1, 1, 0.78)
                }
            }
        }
    }
}
