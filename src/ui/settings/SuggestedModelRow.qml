import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// One suggested local model: its name with its badges, its advice and size, and its download
// control; while it downloads with a known size, the bytes done and the speed under it.
ColumnLayout {
    id: row

    required property LocalModelPulls pulls
    // One of OllamaSetupModel.suggestedModels.
    required property var model

    objectName: "suggested." + model.modelId
    spacing: 2

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 3
        Layout.bottomMargin: 3
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            RowLayout {
                spacing: 6

                Text {
                    text: row.model.display
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: SettingsPalette.primaryText
                }
                LocalModelBadge {
                    objectName: "recommended"
                    visible: row.model.recommended
                    text: "Recommended"
                    tint: SettingsPalette.accent
                }
                Text {
                    objectName: "needs"
                    visible: text.length > 0
                    text: row.model.needText
                    textFormat: Text.PlainText
                    font.pixelSize: 9
                    font.weight: Font.Medium
                    color: SettingsPalette.orange
                }
                LocalModelBadge {
                    id: noTools

                    objectName: "noTools"
                    visible: !row.model.supportsTools
                    text: "No tools"
                    tint: SettingsPalette.orange
                    tintOpacity: 0.18

                    HoverHandler {
                        id: noToolsHover
                    }
                    ToolTip.visible: noToolsHover.hovered
                    ToolTip.text: "This model can't use tools, so notes search and connectors won't work. Chat only."
                }
            }
            Text {
                Layout.fillWidth: true
                text: row.model.detail
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 10
                color: SettingsPalette.secondaryText
            }
            Text {
                objectName: "transfer"
                visible: text.length > 0
                text: control.status.transferText
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: SettingsPalette.secondaryText
            }
        }
        PullButton {
            id: control

            objectName: "pullControl"
            Layout.alignment: Qt.AlignVCenter
            pulls: row.pulls
            tag: row.model.modelId
            suggested: true
            barWidth: 70
        }
    }
    Rectangle {
        visible: !row.model.last
        Layout.fillWidth: true
        implicitHeight: 1
        color: SettingsPalette.divider
    }
}
