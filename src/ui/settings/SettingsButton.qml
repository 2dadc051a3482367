import QtQuick
import QtQuick.Controls.Basic
import Velnora.Settings

// A bordered push button of the settings, with an optional icon before its text. `small` makes
// the compact size; `toolTip` shows while the pointer rests on it.
Button {
    id: control

    property string iconName
    property bool small: false
    property string toolTip

    focusPolicy: Qt.StrongFocus
    leftPadding: small ? 8 : 12
    rightPadding: small ? 8 : 12
    topPadding: small ? 3 : 6
    bottomPadding: small ? 3 : 6
    opacity: enabled ? 1 : 0.4

    ToolTip.visible: toolTip.length > 0 && hovered
    ToolTip.delay: 600
    ToolTip.text: toolTip

    contentItem: Row {
        spacing: 5

        SettingsIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName.length > 0
            name: control.iconName
            size: control.small ? 10 : 12
            color: "white"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font.pixelSize: control.small ? 11 : 13
            color: "white"
        }
    }

    background: Rectangle {
        implicitHeight: control.small ? 20 : 28
        radius: control.small ? 5 : 6
        color: control.down ? Qt.rgba(1, 1, 1, 0.18) : control.hovered ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(1, 1, 1, 0.08)
        border.width: 1
        border.color: control.visualFocus ? SettingsPalette.accent : Qt.rgba(1, 1, 1, 0.12)
    }
}
