import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// A titled card of a settings page. Its header shows only with a title; a subtitle shows under
// the title, never alone.
Rectangle {
    id: card

    property string title
    property string icon
    property string subtitle
    default property alias content: body.data

    width: parent ? parent.width : implicitWidth
    implicitHeight: layout.implicitHeight + 32
    radius: 12
    color: Qt.rgba(1, 1, 1, 0.04)
    border.color: Qt.rgba(1, 1, 1, 0.07)
    border.width: 1

    ColumnLayout {
        id: layout

        x: 16
        y: 16
        width: card.width - 32
        spacing: 12

        ColumnLayout {
            visible: card.title.length > 0
            Layout.fillWidth: true
            spacing: 4

            RowLayout {
                spacing: 7

                SettingsIcon {
                    visible: card.icon.length > 0
                    name: card.icon
                    size: 13
                    color: SettingsPalette.accent
                }
                Text {
                    Layout.fillWidth: true
                    text: card.title
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Qt.rgba(1, 1, 1, 0.92)
                }
            }
            Text {
                visible: card.subtitle.length > 0
                Layout.fillWidth: true
                text: card.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                color: Qt.rgba(1, 1, 1, 0.45)
            }
        }

        ColumnLayout {
            id: body

            Layout.fillWidth: true
            spacing: 10
        }
    }
}
