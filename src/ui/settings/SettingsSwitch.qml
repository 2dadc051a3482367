import QtQuick
import QtQuick.Controls.Basic
import Velnora.Settings

// An on/off switch drawn for the dark settings, with its label (and an optional line under it) on
// the left and the switch on the right. Space toggles it when it has the keyboard. It shows `on`,
// the setting's value, and a toggle asks for the other value with `switched`: the owner of the
// setting decides, and the switch follows what it decided.
Switch {
    id: control

    required property bool on
    property string detail

    signal switched(bool on)

    checked: on
    onToggled: {
        const wanted = checked
        checked = Qt.binding(() => control.on)
        control.switched(wanted)
    }

    implicitHeight: Math.max(contentItem.implicitHeight, indicator.implicitHeight)
    padding: 0
    spacing: 12
    focusPolicy: Qt.StrongFocus

    indicator: Rectangle {
        x: control.width - width
        y: (control.height - height) / 2
        implicitWidth: 36
        implicitHeight: 20
        radius: height / 2
        color: control.checked ? SettingsPalette.accent : Qt.rgba(1, 1, 1, 0.16)
        border.width: control.visualFocus ? 2 : 0
        border.color: Qt.rgba(1, 1, 1, 0.6)

        Behavior on color {
            ColorAnimation {
                duration: 120
            }
        }

        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: 16
            height: 16
            radius: 8
            color: control.down ? Qt.rgba(0.85, 0.85, 0.85, 1) : "white"

            Behavior on x {
                NumberAnimation {
                    duration: 120
                    easing.type: Easing.InOutQuad
                }
            }
        }
    }

    // The label, centred beside the switch.
    contentItem: Item {
        implicitHeight: children[0].implicitHeight

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - control.indicator.implicitWidth - control.spacing
            spacing: 2

            Text {
                width: parent.width
                text: control.text
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 13
                color: "white"
            }
            Text {
                visible: control.detail.length > 0
                width: parent.width
                text: control.detail
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                color: SettingsPalette.secondaryText
            }
        }
    }
}
