import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// A vault found on this computer, added with one click.
Button {
    id: vault

    // "path", "title" and "detail".
    required property var modelData

    objectName: "vaultButton"
    focusPolicy: Qt.StrongFocus
    text: modelData.title
    Accessible.name: modelData.title
    Keys.onReturnPressed: clicked()

    contentItem: RowLayout {
        spacing: 8

        SettingsIcon {
            name: "circle-plus"
            size: 16
            color: SettingsPalette.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1

            Text {
                Layout.fillWidth: true
                elide: Text.ElideRight
                text: vault.modelData.title
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.Medium
                color: SettingsPalette.primaryText
            }
            Text {
                Layout.fillWidth: true
                elide: Text.ElideMiddle
                text: vault.modelData.detail
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: SettingsPalette.secondaryText
            }
        }
    }
    background: Rectangle {
        radius: 8
        color: Qt.rgba(SettingsPalette.accent.r, SettingsPalette.accent.g, SettingsPalette.accent.b,
                       vault.hovered ? 0.2 : 0.12)
        border.width: vault.visualFocus ? 2 : 0
        border.color: "white"
    }
}
