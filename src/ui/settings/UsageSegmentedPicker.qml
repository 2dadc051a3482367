import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// A segmented choice among texts; `current` is the index of the chosen one, and a press asks for
// another through `chosen`. Segments are named after the picker and their text.
Rectangle {
    id: picker

    property var labels: []
    property int current: 0

    signal chosen(int index)

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: 28
    radius: 7
    color: Qt.rgba(1, 1, 1, 0.06)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.1)

    RowLayout {
        id: segments

        anchors.fill: parent
        anchors.margins: 2
        spacing: 2

        Repeater {
            model: picker.labels
            delegate: UsageSegment {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: implicitWidth
            }

            onItemAdded: (index, item) => {
                const segment = item as UsageSegment
                segment.objectName = picker.objectName + "." + segment.modelData
                segment.selected = Qt.binding(() => picker.current === segment.index)
                segment.clicked.connect(() => picker.chosen(segment.index))
            }
        }
    }
}
