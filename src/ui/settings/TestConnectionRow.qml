import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// "Test connection" and what the card's last test came to: "Testing…" while it runs (the button
// waits meanwhile), then the connector's message in green or red, as the connector gives it.
RowLayout {
    id: row

    required property ConnectorCard card

    readonly property bool running: card.status === ConnectorCard.Running

    spacing: 10

    SettingsButton {
        objectName: "testConnection"
        text: "Test connection"
        small: true
        enabled: !row.running
        onClicked: row.card.run()
    }

    RowLayout {
        objectName: "testRunning"
        visible: row.running
        spacing: 5

        BusyIndicator {
            implicitWidth: 14
            implicitHeight: 14
            padding: 0
            running: row.running
        }
        Text {
            text: "Testing…"
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: SettingsPalette.secondaryText
        }
    }

    RowLayout {
        readonly property bool ok: row.card.status === ConnectorCard.Ok

        visible: ok || row.card.status === ConnectorCard.Fail
        Layout.fillWidth: true
        spacing: 5

        SettingsIcon {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
            name: parent.ok ? "circle-check" : "circle-x"
            size: 12
            color: parent.ok ? SettingsPalette.green : SettingsPalette.red
        }
        Text {
            objectName: "testMessage"
            Layout.fillWidth: true
            text: row.card.message
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: 11
            color: parent.ok ? SettingsPalette.green : SettingsPalette.red
        }
    }
}
