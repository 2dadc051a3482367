import QtQuick
import QtQuick.Controls.Basic
import Velnora.Settings

// A plain text button of the onboarding ("Back", "Skip for now"), with a focus ring when the
// keyboard is on it.
Button {
    id: control

    focusPolicy: Qt.StrongFocus
    padding: 6
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: control.hovered ? SettingsPalette.primaryText : SettingsPalette.secondaryText
    }
    background: Rectangle {
        radius: 6
        color: "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: "white"
    }
}
