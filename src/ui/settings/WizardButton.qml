import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// A plain button of the wizard's footer: an optional icon (or a turning mark while `busy`) before
// its text, on a rounded fill of `fill` (none when transparent).
Button {
    id: control

    property string iconName
    property bool busy: false
    property color textColor: SettingsPalette.primaryText
    property color fill: "transparent"
    property int horizontalInset: 16

    focusPolicy: Qt.StrongFocus
    leftPadding: horizontalInset
    rightPadding: horizontalInset
    topPadding: 8
    bottomPadding: 8
    Accessible.name: text

    contentItem: RowLayout {
        spacing: 6

        ProgressSpinner {
            visible: control.busy
            color: control.textColor
        }
        SettingsIcon {
            visible: !control.busy && control.iconName.length > 0
            name: control.iconName
            size: 13
            color: control.textColor
        }
        Text {
            text: control.text
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.Medium
            color: control.textColor
        }
    }

    background: Rectangle {
        radius: 8
        color: control.fill
        border.width: control.visualFocus ? 1 : 0
        border.color: SettingsPalette.accent
        opacity: control.down ? 0.8 : 1
    }
}
