import QtQuick
import QtQuick.Controls.Basic
import Velnora.Settings

// One section of the settings sidebar. The active row is tinted and marked with a bar at its
// leading edge; a row under the pointer is lit faintly.
AbstractButton {
    id: row

    required property int section
    required property string title
    required property string iconName
    property bool isActive: false

    objectName: "sidebar." + title
    implicitHeight: 32
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: title

    background: Rectangle {
        radius: 8
        color: row.isActive ? Qt.rgba(0.94, 0.46, 0.42, 0.16) : row.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
        border.width: row.visualFocus ? 1 : 0
        border.color: Qt.rgba(0.94, 0.46, 0.42, 0.6)

        Rectangle {
            visible: row.isActive
            x: 1
            anchors.verticalCenter: parent.verticalCenter
            width: 3
            height: 16
            radius: 2
            color: SettingsPalette.accent
        }
    }

    contentItem: Row {
        leftPadding: 10
        rightPadding: 10
        spacing: 10

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18

            SettingsIcon {
                anchors.centerIn: parent
                name: row.iconName
                size: 14
                color: row.isActive ? SettingsPalette.accent : Qt.rgba(1, 1, 1, 0.6)
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: row.isActive ? Font.DemiBold : Font.Normal
            color: row.isActive ? "white" : Qt.rgba(1, 1, 1, 0.75)
        }
    }
}
