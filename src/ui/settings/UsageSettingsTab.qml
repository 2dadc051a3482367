import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shell

// The Usage page: what the stored answers cost in the last 7 or 30 days, as the period's total, a
// stacked bar per day or week by model or provider with a tooltip for the bar under the pointer,
// and a legend of each category's total. It loads each time it comes on screen and after every
// change of period or grouping.
Item {
    id: page

    required property SettingsStore settingsStore

    UsageTab {
        id: usage

        settingsStore: page.settingsStore
    }

    Component.onCompleted: usage.reload()

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 30
        anchors.bottomMargin: 18
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            ColumnLayout {
                Layout.alignment: Qt.AlignBottom
                spacing: 2

                Text {
                    text: "Spend"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: SettingsPalette.primaryText
                }
                Text {
                    id: totalText

                    // A changed total counts to its new value.
                    property real shown: usage.model.total

                    objectName: "usageTotal"
                    text: usage.model.formatCost(totalText.shown)
                    textFormat: Text.PlainText
                    font.pixelSize: 30
                    font.weight: Font.DemiBold
                    color: SettingsPalette.primaryText

                    Behavior on shown {
                        NumberAnimation {
                            duration: 250
                            easing.type: Easing.InOutQuad
                        }
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            UsageSegmentedPicker {
                objectName: "usageRange"
                Layout.alignment: Qt.AlignBottom
                Layout.bottomMargin: 6
                labels: usage.rangeLabels
                current: usage.range
                onChosen: index => usage.range = index
            }
        }

        Rectangle {
            objectName: "usagePlaceholder"
            visible: !usage.model.hasPoints
            Layout.fillWidth: true
            implicitHeight: 180
            radius: 8
            color: Qt.rgba(1, 1, 1, 0.06 * 0.55)

            Text {
                objectName: "usagePlaceholderText"
                anchors.centerIn: parent
                text: usage.model.isLoading ? "Loading\u2026" : "No usage in this period"
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: SettingsPalette.secondaryText
            }
        }
        UsageChartView {
            objectName: "usageChart"
            visible: usage.model.hasPoints
            Layout.fillWidth: true
            chart: usage.chart
        }

        UsageSegmentedPicker {
            objectName: "usageGrouping"
            Layout.fillWidth: true
            labels: usage.groupingLabels
            current: usage.grouping
            onChosen: index => usage.grouping = index
        }

        Flickable {
            id: legend

            objectName: "usageLegend"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: rows.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: legend.contentHeight > legend.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                contentItem: Rectangle {
                    implicitWidth: 6
                    radius: 3
                    color: Qt.rgba(1, 1, 1, 0.25)
                }
            }

            // Clear of the scroll bar.
            Column {
                id: rows

                width: legend.width - 14
                spacing: 0

                Repeater {
                    model: usage.chart.legend
                    delegate: UsageLegendRow {
                        id: legendRow

                        required property usageCategoryRow modelData

                        objectName: "usageLegendRow"
                        width: parent ? parent.width : 0
                        entry: legendRow.modelData
                    }
                }
            }
        }

        Text {
            objectName: "usageEstimateNote"
            visible: usage.model.hasEstimated
            Layout.fillWidth: true
            text: "Costs for chats recorded before model tracking are estimated using your current model."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: 10
            color: SettingsPalette.secondaryText
        }
    }
}
