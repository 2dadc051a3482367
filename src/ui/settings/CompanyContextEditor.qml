import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shell

// The company context: several lines of text, stored as they are typed, with a sample under the
// editor while it is empty. Escape hands the keyboard back to the page (`escaped()`).
ColumnLayout {
    id: editor

    required property SettingsStore settingsStore

    signal escaped()

    spacing: 6

    ScrollView {
        Layout.fillWidth: true
        Layout.minimumHeight: 90
        Layout.maximumHeight: 170
        Layout.preferredHeight: Math.max(90, Math.min(170, area.implicitHeight))
        clip: true

        TextArea {
            id: area

            objectName: "companyContextEditor"
            padding: 8
            wrapMode: TextEdit.Wrap
            font.pixelSize: 12
            color: "white"
            selectionColor: Qt.rgba(0.35, 0.6, 1.0, 0.45)
            selectByMouse: true
            text: editor.settingsStore.companyContext
            onTextChanged: {
                if (text !== editor.settingsStore.companyContext)
                    editor.settingsStore.companyContext = text
            }
            Keys.onEscapePressed: event => {
                event.accepted = true
                editor.escaped()
            }
            background: Rectangle {
                radius: 8
                color: Qt.rgba(0, 0, 0, 0.22)
                border.width: 1
                border.color: area.activeFocus ? Qt.rgba(0.94, 0.46, 0.42, 0.8) : Qt.rgba(1, 1, 1, 0.08)
            }
        }
    }

    Text {
        objectName: "companyContextHint"
        visible: editor.settingsStore.companyContext.length === 0
        Layout.fillWidth: true
        text: "e.g. \"We're Acme Support. Tone: warm, concise, proactive. Refund duplicate charges within 3 business days. Escalate anything blocking live operations to Tier-2 with a 1-hour update promise. Always give a concrete next step + ETA and sign off as the Support team.\""
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 10
        color: SettingsPalette.secondaryText
    }
}
