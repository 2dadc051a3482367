import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// One opt-in feature on the Labs page: its switch, below a divider from the feature before.
ColumnLayout {
    id: entry

    required property int index
    required property int feature
    required property string title
    required property string detail
    required property bool switchedOn

    // The user asks for the feature on or off.
    signal switched(bool on)

    spacing: 10

    Rectangle {
        visible: entry.index > 0
        Layout.fillWidth: true
        implicitHeight: 1
        color: SettingsPalette.divider
    }
    SettingsSwitch {
        objectName: "labs." + entry.title
        Layout.fillWidth: true
        text: entry.title
        detail: entry.detail
        on: entry.switchedOn
        onSwitched: value => entry.switched(value)
    }
}
