import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Conversation

// One model of the picker: a check mark that keeps its place, the model's name, a blue fill when
// it is the chosen one and a faint one under the pointer.
AbstractButton {
    id: row

    required property string name
    required property bool isSelected

    implicitHeight: 28
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    contentItem: Item {
        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            radius: 6
            color: row.isSelected ? Qt.rgba(ChatPalette.blue.r, ChatPalette.blue.g, ChatPalette.blue.b, 0.15)
                                  : row.hovered ? Qt.rgba(1, 1, 1, 0.07) : "transparent"

            Behavior on color {
                ColorAnimation { duration: 100; easing.type: Easing.InOutQuad }
            }
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 8

            Item {
                Layout.preferredWidth: 14
                Layout.fillHeight: true

                SymbolIcon {
                    anchors.centerIn: parent
                    name: "check"
                    size: 11
                    color: ChatPalette.blue
                    opacity: row.isSelected ? 1 : 0
                }
            }
            Text {
                Layout.fillWidth: true
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                color: row.isSelected ? "white" : Qt.rgba(1, 1, 1, 0.85)
            }
        }
    }
    background: null
}
