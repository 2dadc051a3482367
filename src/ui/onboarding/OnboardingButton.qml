import QtQuick
import QtQuick.Controls.Basic
import Velnora.Settings

// A large button of the onboarding: accent-filled when `prominent`, with a focus ring when the
// keyboard is on it; Return and Space press it then.
Button {
    id: control

    property bool prominent: false

    focusPolicy: Qt.StrongFocus
    leftPadding: 18
    rightPadding: 18
    topPadding: 9
    bottomPadding: 9
    opacity: enabled ? 1 : 0.45
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 14
        font.weight: Font.Medium
        color: "white"
    }
    background: Rectangle {
        implicitHeight: 36
        implicitWidth: 110
        radius: 8
        color: control.prominent ? (control.down ? Qt.darker(SettingsPalette.accent, 1.15) : SettingsPalette.accent)
                                 : (control.down ? Qt.rgba(1, 1, 1, 0.18) : control.hovered ? Qt.rgba(1, 1, 1, 0.12)
                                                                                            : Qt.rgba(1, 1, 1, 0.08))
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? "white" : Qt.rgba(1, 1, 1, 0.12)
    }
}
