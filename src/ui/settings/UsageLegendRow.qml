import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// One category of the usage legend: its colour, its name and what it cost in the period, over a
// divider.
ColumnLayout {
    id: row

    required property usageCategoryRow entry

    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        spacing: 10

        UsageCategoryDot {
            color: row.entry.color
        }
        Text {
            objectName: "usageLegendCategory"
            Layout.fillWidth: true
            text: row.entry.category
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 12
            color: SettingsPalette.primaryText
        }
        Text {
            objectName: "usageLegendCost"
            text: row.entry.costText
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: SettingsPalette.secondaryText
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Qt.rgba(1, 1, 1, 0.16)
        opacity: 0.4
    }
}
