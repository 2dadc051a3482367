import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// Beside a key field: says that the keyring refused the key entered there, which then lasts only
// until the program quits. Shown while `refusals` holds the field's account.
RowLayout {
    id: note

    required property CredentialRefusals refusals
    required property string account

    property bool refused: refusals.isRefused(account)

    visible: refused
    spacing: 6

    Connections {
        target: note.refusals

        function onAccountsChanged() {
            note.refused = note.refusals.isRefused(note.account)
        }
    }

    SettingsIcon {
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 1
        name: "key-round"
        size: 12
        color: SettingsPalette.orange
    }
    Text {
        Layout.fillWidth: true
        text: note.refusals.message
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: SettingsPalette.orange
    }
}
