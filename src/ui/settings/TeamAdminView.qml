pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// The administrator's team settings: the company's key per provider and the models the team may
// use, sent to the workspace with one button. Everything it shows and does is the model's.
ColumnLayout {
    id: view

    required property SettingsStore settingsStore
    required property WorkspaceProvisioner workspace

    spacing: 12

    TeamAdminModel {
        id: team

        store: view.settingsStore
        workspace: view.workspace
    }

    Text {
        Layout.fillWidth: true
        text: "Set your company provider key once and choose the models your team can use. Members never enter an API key — requests run through Velnora's proxy."
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: SettingsPalette.secondaryText
    }

    UsageSegmentedPicker {
        objectName: "teamProvider"
        Layout.fillWidth: true
        labels: team.providerLabels
        current: team.providerIndex
        onChosen: index => team.providerIndex = index
        Accessible.name: "Provider"
    }

    SettingsTextField {
        objectName: "teamKeyField"
        Layout.fillWidth: true
        echoMode: TextInput.Password
        placeholderText: team.keyPlaceholder
        text: team.key
        onTextEdited: team.setKey(text)
        Accessible.name: team.keyPlaceholder
    }

    Text {
        text: "Allowed models"
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.weight: Font.Medium
        color: SettingsPalette.secondaryText
    }

    ScrollView {
        objectName: "teamModels"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(modelColumn.implicitHeight, 140)
        clip: true
        ScrollBar.vertical.policy: modelColumn.implicitHeight > 140 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

        Column {
            id: modelColumn

            spacing: 2

            Repeater {
                model: team.models
                delegate: CheckBox {
                    id: box

                    required property string modelData

                    objectName: "teamModel." + box.modelData
                    text: box.modelData
                    checked: team.allowedSet[box.modelData] === true
                    onToggled: team.setAllowed(box.modelData, box.checked)
                    font.pixelSize: 12
                    padding: 2
                    Accessible.name: box.modelData
                    indicator: Rectangle {
                        x: box.leftPadding
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: 14
                        implicitHeight: 14
                        radius: 4
                        color: box.checked ? SettingsPalette.accent : Qt.rgba(1, 1, 1, 0.06)
                        border.width: 1
                        border.color: box.checked ? SettingsPalette.accent : Qt.rgba(1, 1, 1, 0.25)

                        SettingsIcon {
                            anchors.centerIn: parent
                            visible: box.checked
                            name: "check"
                            size: 10
                            color: "white"
                        }
                    }
                    contentItem: Text {
                        leftPadding: box.indicator.width + box.spacing
                        text: box.text
                        textFormat: Text.PlainText
                        font: box.font
                        color: "white"
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true

        Text {
            objectName: "teamCount"
            text: team.countText
            textFormat: Text.PlainText
            font.pixelSize: 10
            color: SettingsPalette.secondaryText
        }
        Item {
            Layout.fillWidth: true
        }
        BusyIndicator {
            visible: team.saving
            running: team.saving
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
        }
        SettingsButton {
            objectName: "teamSave"
            enabled: team.canSave
            iconName: team.saved && !team.saving ? "check" : ""
            text: team.saved ? "Saved" : "Save Team Config"
            onClicked: team.save()
        }
    }

    Text {
        objectName: "teamProblem"
        Layout.fillWidth: true
        visible: text.length > 0
        text: team.problem
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: SettingsPalette.orange
    }
}
