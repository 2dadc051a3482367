pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velnora.Answer

// One pipe table of an answer as a grid: the header cells as typed, in bold; a faint rule above
// every body row; body cells with their inline Markdown rendered. Cell text can be selected and
// copied, but a selection here does not offer a reply.
Item {
    id: table

    required property var headers
    required property var rows
    property real availableWidth: 0

    width: Math.min(availableWidth, grid.implicitWidth + 24)
    implicitHeight: grid.implicitHeight + 20

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.04)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }

    GridLayout {
        id: grid
        x: 12
        y: 10
        width: table.width - 24
        columns: Math.max(1, table.headers.length)
        columnSpacing: 16
        rowSpacing: 6

        Repeater {
            model: table.headers
            Text {
                required property string modelData
                required property int index
                objectName: "tableHeader"
                Layout.row: 0
                Layout.column: index
                Layout.bottomMargin: 4
                Layout.fillWidth: true
                Layout.preferredWidth: Math.ceil(implicitWidth) + 1
                Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Qt.rgba(1, 1, 1, 0.85)
            }
        }

        Repeater {
            model: table.rows.length
            Rectangle {
                required property int index
                objectName: "tableDivider"
                Layout.row: 1 + 2 * index
                Layout.column: 0
                Layout.columnSpan: grid.columns
                Layout.fillWidth: true
                implicitHeight: 1
                color: Qt.rgba(1, 1, 1, 0.15)
            }
        }

        // Each body row's cells are placed in the grid itself, beside the other rows' cells.
        Repeater {
            model: table.rows
            Repeater {
                id: row
                required property var modelData
                required property int index
                model: modelData
                SelectableMarkdownView {
                    required property string modelData
                    required property int index
                    objectName: "tableCell"
                    Layout.row: 2 + 2 * row.index
                    Layout.column: index
                    // Rounded up: a cell given its text's exact width may still wrap its last letter.
                    Layout.fillWidth: true
                    Layout.preferredWidth: Math.ceil(implicitWidth) + 1
                    Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                    theme: "cell"
                    markdown: modelData
                }
            }
        }
    }
}
