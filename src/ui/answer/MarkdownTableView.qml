pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Velnora.Answer

// One pipe table of an answer as a grid: the header cells as typed, in bold; a faint rule above
// every body row; body cells with their inline Markdown rendered. Cell text can be selected and
// copied, but a selection here does not offer a reply. Columns get narrower down to their widest
// word, never breaking one; a table that needs more room than the answer has scrolls sideways.
Item {
    id: table

    required property var headers
    required property var rows
    property real availableWidth: 0

    // Each column's widest word: columns give room, not words.
    readonly property var columnMinimums: TableWordWidths.minimumsOf(table.headers, table.rows)
    readonly property real gridMinimum: TableWordWidths.totalWidth(table.headers, table.rows, grid.columnSpacing)

    width: Math.min(availableWidth, Math.max(grid.implicitWidth, gridMinimum) + 24)
    implicitHeight: grid.implicitHeight + 20

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.04)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }

    Flickable {
        id: sideways
        objectName: "tableScroll"
        anchors.fill: parent
        contentWidth: grid.width + 24
        contentHeight: height
        clip: contentWidth > width
        interactive: contentWidth > width
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds

        GridLayout {
            id: grid
            x: 12
            y: 10
            width: Math.max(table.width - 24, table.gridMinimum)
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
                    Layout.minimumWidth: table.columnMinimums[index] ?? 0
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
                        Layout.minimumWidth: table.columnMinimums[index] ?? 0
                        Layout.preferredWidth: Math.ceil(implicitWidth) + 1
                        Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                        theme: "cell"
                        markdown: modelData
                    }
                }
            }
        }
    }
}
