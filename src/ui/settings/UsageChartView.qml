import QtQuick
import Velnora.Settings

// The usage chart: stacked bars per bucket over a cost axis with grid lines and a time axis, and
// for the bucket under the pointer (or chosen with the arrow keys) a rule with its tooltip while
// the other bars are dimmed. Everything it draws is laid out by the chart object.
Rectangle {
    id: frame

    required property UsageChart chart
    readonly property real inset: 12
    readonly property real axisWidth: 46
    readonly property real labelHeight: 16

    implicitHeight: 190
    radius: 12
    color: Qt.rgba(1, 1, 1, 0.03)
    border.width: 1
    border.color: activeFocus ? Qt.rgba(0.94, 0.46, 0.42, 0.6) : Qt.rgba(1, 1, 1, 0.06)
    activeFocusOnTab: true
    Accessible.role: Accessible.Chart
    Accessible.name: "Usage chart"

    Keys.onLeftPressed: chart.moveSelection(-1)
    Keys.onRightPressed: chart.moveSelection(1)
    Keys.onEscapePressed: event => {
        event.accepted = chart.hasSelection
        chart.clearSelection()
    }

    Binding {
        target: frame.chart
        property: "plotWidth"
        value: plot.width
    }
    Binding {
        target: frame.chart
        property: "plotHeight"
        value: plot.height
    }

    Item {
        x: frame.inset
        y: plot.y
        width: frame.axisWidth - 6
        height: plot.height

        Repeater {
            model: frame.chart.yTicks
            delegate: Text {
                id: costLabel

                required property usageAxisMark modelData

                y: costLabel.modelData.position - costLabel.height / 2
                width: parent ? parent.width : 0
                horizontalAlignment: Text.AlignRight
                text: costLabel.modelData.text
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: Qt.rgba(1, 1, 1, 0.4)
            }
        }
    }
    Item {
        x: plot.x
        y: plot.y + plot.height + 3
        width: plot.width

        Repeater {
            model: frame.chart.xLabels
            delegate: Text {
                id: timeLabel

                required property usageAxisMark modelData

                objectName: "usageAxisLabel"
                x: timeLabel.modelData.position - timeLabel.width / 2
                text: timeLabel.modelData.text
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: Qt.rgba(1, 1, 1, 0.4)
            }
        }
    }

    Item {
        id: plot

        objectName: "usagePlot"
        x: frame.inset + frame.axisWidth
        y: frame.inset
        width: frame.width - x - frame.inset
        height: frame.height - 2 * frame.inset - frame.labelHeight

        Repeater {
            model: frame.chart.yTicks
            delegate: Rectangle {
                id: gridLine

                required property usageAxisMark modelData

                y: gridLine.modelData.position
                width: parent ? parent.width : 0
                height: 1
                color: Qt.rgba(1, 1, 1, 0.06)
            }
        }
        Repeater {
            model: frame.chart.segments
            delegate: Rectangle {
                id: bar

                required property usageBarSegment modelData
                readonly property usageBarSegment segment: bar.modelData

                objectName: "usageBar"
                x: bar.segment.x
                y: bar.segment.y
                width: bar.segment.width
                height: bar.segment.height
                radius: Math.min(4, bar.width / 2, bar.height / 2)
                opacity: bar.segment.opacity
                gradient: Gradient {
                    GradientStop {
                        position: 0
                        color: Qt.lighter(bar.segment.color, 1.12)
                    }
                    GradientStop {
                        position: 1
                        color: bar.segment.color
                    }
                }
            }
        }
        Rectangle {
            visible: frame.chart.hasSelection
            id: rule

            x: frame.chart.ruleX - rule.width / 2
            width: 2
            height: plot.height
            color: Qt.rgba(1, 1, 1, 0.12)
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onPositionChanged: mouse => frame.chart.selectAt(mouse.x)
            onPressed: mouse => {
                frame.forceActiveFocus()
                frame.chart.selectAt(mouse.x)
            }
            onExited: frame.chart.clearSelection()
        }
        UsageTooltip {
            id: tooltipBox

            objectName: "usageTooltip"
            visible: frame.chart.hasSelection
            chart: frame.chart
            x: frame.chart.tooltipX
            y: -6 - tooltipBox.height
            z: 2
        }
    }
}
