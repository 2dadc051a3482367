import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// One custom tool in the list: its switch, name and method, description, edit and delete. What
// a control asks for goes out as a signal; the list decides.
RowLayout {
    id: row

    required property string toolId
    required property string name
    required property string description
    required property string method
    required property bool toolEnabled

    signal switched(bool on)
    signal editRequested
    signal deleteRequested

    objectName: "customTool." + name
    width: parent ? parent.width : implicitWidth
    spacing: 10

    SettingsSwitch {
        id: toolSwitch

        objectName: "toolSwitch"
        // No label: the switch alone.
        Layout.preferredWidth: toolSwitch.indicator.implicitWidth
        on: row.toolEnabled
        Accessible.name: "Use " + row.name
        onSwitched: value => row.switched(value)
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2

        RowLayout {
            spacing: 6

            Text {
                text: row.name
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pixelSize: 13
                color: "white"
            }
            Rectangle {
                objectName: "methodBadge"
                implicitWidth: badge.implicitWidth + 10
                implicitHeight: badge.implicitHeight + 2
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.15 * 0.55)

                Text {
                    id: badge

                    anchors.centerIn: parent
                    text: row.method
                    textFormat: Text.PlainText
                    font.family: "monospace"
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: SettingsPalette.secondaryText
                }
            }
        }
        Text {
            Layout.fillWidth: true
            text: row.description.length > 0 ? row.description : "(no description)"
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 11
            color: SettingsPalette.secondaryText
        }
    }
    SettingsButton {
        objectName: "editTool"
        small: true
        iconName: "pencil"
        toolTip: "Edit"
        Accessible.name: "Edit " + row.name
        onClicked: row.editRequested()
    }
    SettingsButton {
        objectName: "deleteTool"
        small: true
        iconName: "trash-2"
        toolTip: "Delete"
        Accessible.name: "Delete " + row.name
        onClicked: row.deleteRequested()
    }
}
