import QtQuick
import QtQuick.Controls.Basic
import Velnora.Answer
import Velnora.Conversation

// What the tools of one model turn did: one line per call under a single wrench, each with a
// tooltip that names the tool and all of its arguments.
Item {
    id: row

    // One summary and one tooltip per call, in call order.
    property list<string> summaries: []
    property list<string> details: []

    implicitHeight: lines.implicitHeight + 6

    SymbolIcon {
        id: wrench
        objectName: "toolActivityIcon"
        x: 16
        y: 3 + 2
        name: SymbolNames.iconFor("wrench.and.screwdriver")
        size: 10
        color: Qt.rgba(1, 1, 1, 0.5 * 0.7)
    }

    Column {
        id: lines
        x: wrench.x + wrench.width + 6
        y: 3
        width: row.width - x - 16
        spacing: 3

        // A Repeater makes its items in contexts of their own, where Qt 6.4 refuses bound
        // components: they reach the row by its ids, which qmllint cannot follow.
        // qmllint disable unqualified
        Repeater {
            model: row.summaries.length

            Rectangle {
                id: line
                objectName: "toolActivityLine"
                required property int index
                readonly property string summary: row.summaries[index]
                readonly property string detail: index < row.details.length ? row.details[index] : ""
                readonly property bool tipShown: tip.opened

                width: Math.min(label.implicitWidth + 14, lines.width)
                height: label.implicitHeight + 4
                radius: 4
                color: Qt.rgba(1, 1, 1, 0.06)

                Text {
                    id: label
                    objectName: "toolActivityText"
                    x: 7
                    y: 2
                    width: line.width - 14
                    text: line.summary
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideMiddle
                    font.pixelSize: 11
                    color: Qt.rgba(1, 1, 1, 0.5 * 0.85)
                }

                HoverHandler {
                    id: hover
                }
                ToolTip {
                    id: tip
                    visible: hover.hovered
                    delay: 600
                    text: line.detail
                }
            }
        }
        // qmllint enable unqualified
    }
}
