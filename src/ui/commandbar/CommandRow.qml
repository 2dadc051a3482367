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
    leftPadding: 12
    rightPadding: 12
    topPadding: 7
    bottomPadding: 7
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    background: Rectangle {
        radius: 8
        color: row.hovered ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
    }

    contentItem: Row {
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
                // The badge's pill lies under its text, which sets its size.
                Text {
                    visible: row.isSkill
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: 4
                    rightPadding: 4
                    topPadding: 1
                    bottomPadding: 1
                    text: "skill"
                    textFormat: Text.PlainText
                    font.pixelSize: 9
                    font.weight: Font.Medium
                    color: Qt.rgba(1, 1, 1, 0.7)

                    Rectangle {
                        z: -1
                        anchors.fill: parent
                        radius: height / 2
                        color: Qt.rgba(ChatPalette.purple.r, ChatPalette.purple.g, ChatPalette.purple.b, 0.35)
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
