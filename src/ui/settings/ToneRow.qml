import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// One tone to choose: its symbol, name and description, marked when it is the chosen one.
Button {
    id: row

    // A CompanySetupViewModel.Tone value, with its name, description and symbol.
    required property int option
    required property string name
    required property string description
    required property string symbol
    required property bool isSelected

    signal tapped()

    objectName: "toneRow." + row.name
    text: row.name
    focusPolicy: Qt.StrongFocus
    leftPadding: 14
    rightPadding: 14
    topPadding: 10
    bottomPadding: 10
    checkable: false
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: isSelected
    onClicked: tapped()

    contentItem: RowLayout {
        spacing: 14

        Item {
            implicitWidth: 24
            implicitHeight: 16

            SettingsIcon {
                anchors.centerIn: parent
                name: row.symbol
                size: 16
                color: row.isSelected ? SettingsPalette.blue : SettingsPalette.secondaryText
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Text {
                text: row.text
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.Medium
                color: SettingsPalette.primaryText
            }
            Text {
                Layout.fillWidth: true
                text: row.description
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 12
                color: SettingsPalette.secondaryText
            }
        }
        SettingsIcon {
            visible: row.isSelected
            name: "circle-check"
            size: 16
            color: SettingsPalette.blue
        }
    }

    background: Rectangle {
        radius: 8
        color: row.isSelected ? Qt.rgba(0.039, 0.518, 1, 0.10) : row.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
        border.width: 1
        border.color: row.visualFocus ? SettingsPalette.accent : row.isSelected ? Qt.rgba(0.039, 0.518, 1, 0.4)
                                                                                : "transparent"
    }
}
