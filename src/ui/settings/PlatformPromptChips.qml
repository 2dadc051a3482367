import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// "Try asking" and one chip per starter prompt of a connector's card; a chip hands its prompt to
// `chosen`, which puts it into the chat input. Nothing is sent.
ColumnLayout {
    id: chips

    required property ConnectorCard card

    signal chosen(string prompt)

    spacing: 4

    Text {
        Layout.topMargin: 6
        text: "Try asking"
        textFormat: Text.PlainText
        font.pixelSize: 10
        font.weight: Font.DemiBold
        font.capitalization: Font.AllUppercase
        font.letterSpacing: 0.4
        color: SettingsPalette.tertiaryText
    }

    Repeater {
        model: chips.card.prompts

        delegate: AbstractButton {
            id: chip

            required property string modelData

            objectName: "chip." + modelData
            Layout.fillWidth: true
            focusPolicy: Qt.StrongFocus
            text: modelData
            Accessible.name: modelData
            leftPadding: 8
            rightPadding: 8
            topPadding: 5
            bottomPadding: 5

            contentItem: RowLayout {
                spacing: 6

                SettingsIcon {
                    name: "arrow-up-right"
                    size: 9
                    color: Qt.rgba(1, 1, 1, 0.4)
                }
                Text {
                    Layout.fillWidth: true
                    text: chip.modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 11
                    color: Qt.rgba(1, 1, 1, 0.8)
                }
            }
            background: Rectangle {
                radius: 6
                color: chip.hovered ? Qt.rgba(1, 1, 1, 0.09) : Qt.rgba(1, 1, 1, 0.05)
                border.width: chip.visualFocus ? 1 : 0
                border.color: SettingsPalette.accent
            }
        }

        onItemAdded: (index, item) => {
            const chip = item as AbstractButton
            chip.clicked.connect(() => chips.chosen(chip.text))
        }
    }
}
