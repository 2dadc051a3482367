import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// One hit of the model hub search: its id with "Good fit" when it fits this machine, its
// popularity, its estimated size, what it needs when it is too big, and its download control.
RowLayout {
    id: row

    required property LocalModelPulls pulls
    required property string modelId
    required property string pullTag
    required property string countsText
    required property string sizeText
    required property string needText
    required property int fit

    objectName: "hubResult." + modelId
    spacing: 10
    opacity: fit === HubResultsModel.TooBig ? 0.55 : 1

    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 2
        Layout.bottomMargin: 2
        spacing: 1

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            Text {
                Layout.maximumWidth: row.width - 160
                text: row.modelId
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.pixelSize: 11
                color: SettingsPalette.primaryText
            }
            LocalModelBadge {
                objectName: "goodFit"
                visible: row.fit === HubResultsModel.Fits
                text: "Good fit"
                tint: SettingsPalette.green
            }
            Item {
                Layout.fillWidth: true
            }
        }
        RowLayout {
            spacing: 6

            Text {
                text: row.countsText
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: SettingsPalette.secondaryText
            }
            Text {
                visible: text.length > 0
                text: row.sizeText
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: SettingsPalette.secondaryText
            }
            Text {
                objectName: "needs"
                visible: text.length > 0
                text: row.needText
                textFormat: Text.PlainText
                font.pixelSize: 9
                font.weight: Font.Medium
                color: SettingsPalette.orange
            }
        }
    }
    ColumnLayout {
        spacing: 1

        PullButton {
            id: control

            objectName: "pullControl"
            Layout.alignment: Qt.AlignRight
            pulls: row.pulls
            tag: row.pullTag
        }
        Text {
            objectName: "transfer"
            visible: text.length > 0
            Layout.alignment: Qt.AlignRight
            text: control.status.transferText
            textFormat: Text.PlainText
            font.pixelSize: 9
            color: SettingsPalette.secondaryText
        }
    }
}
