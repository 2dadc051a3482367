import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// The selected bucket of the usage chart: its date, what it cost in all, and its four most
// expensive categories.
Rectangle {
    id: tooltip

    required property UsageChart chart

    width: tooltip.chart.tooltipWidth
    implicitHeight: column.implicitHeight + 18
    radius: 9
    color: Qt.rgba(0, 0, 0, 0.88)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.1)

    ColumnLayout {
        id: column

        x: 9
        y: 9
        width: tooltip.width - 18
        spacing: 5

        Text {
            objectName: "usageTooltipTitle"
            text: tooltip.chart.tooltipTitle
            textFormat: Text.PlainText
            font.pixelSize: 10
            color: Qt.rgba(1, 1, 1, 0.5)
        }
        Text {
            objectName: "usageTooltipSum"
            text: tooltip.chart.tooltipSum
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: "white"
        }
        Repeater {
            model: tooltip.chart.tooltipRows
            delegate: RowLayout {
                id: row

                required property usageCategoryRow modelData
                readonly property usageCategoryRow entry: row.modelData

                objectName: "usageTooltipRow"
                Layout.fillWidth: true
                spacing: 6

                UsageCategoryDot {
                    size: 6
                    color: row.entry.color
                }
                Text {
                    objectName: "usageTooltipCategory"
                    Layout.fillWidth: true
                    text: row.entry.category
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 10
                    color: Qt.rgba(1, 1, 1, 0.8)
                }
                Text {
                    objectName: "usageTooltipCost"
                    Layout.leftMargin: 10
                    text: row.entry.costText
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    color: Qt.rgba(1, 1, 1, 0.55)
                }
            }
        }
    }
}
