import QtQuick
import QtQuick.Controls.Basic
import Velnora.Settings

// A small icon button of a list row. It never takes the keyboard, so pressing it leaves an editor
// in the row as it is. `shown` false fades it out and makes it unclickable.
AbstractButton {
    id: control

    property string iconName
    property color iconColor: "white"
    property string toolTip
    property bool shown: true

    implicitWidth: 18
    implicitHeight: 18
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    enabled: shown
    opacity: shown ? 1 : 0
    Accessible.name: toolTip

    Behavior on opacity {
        NumberAnimation {
            duration: 120
            easing.type: Easing.InOutQuad
        }
    }

    ToolTip.visible: toolTip.length > 0 && hovered
    ToolTip.delay: 600
    ToolTip.text: toolTip

    contentItem: SettingsIcon {
        name: control.iconName
        size: 13
        color: control.down ? Qt.lighter(control.iconColor, 1.3) : control.iconColor
    }
    background: null
}
