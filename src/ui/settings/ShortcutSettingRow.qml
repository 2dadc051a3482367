import QtQuick
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shortcuts

// One row of the Shortcuts page: its title and the recorder, and below them why the combination
// does not work everywhere (a global one taken by another application, say).
ColumnLayout {
    id: row

    required property string label
    required property string name
    required property string keys
    required property string problem
    required property ShortcutGuide guide

    spacing: 4

    RowLayout {
        Layout.fillWidth: true

        Text {
            Layout.fillWidth: true
            text: row.label
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: SettingsPalette.primaryText
        }
        ShortcutRecorder {
            guide: row.guide
            name: row.name
            keys: row.keys
        }
    }
    Text {
        visible: row.problem.length > 0
        Layout.fillWidth: true
        text: row.problem
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: SettingsPalette.red
    }
}
