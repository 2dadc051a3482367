import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// The segmented choice of the model backend, one segment per backend in their order.
Rectangle {
    id: picker

    required property AIProviderPicker choice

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
            model: picker.choice.backendLabels
            // Equal segments, whatever their labels' widths.
            delegate: BackendSegment {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
            }

            onItemAdded: (index, item) => {
                const segment = item as BackendSegment
                segment.selected = Qt.binding(() => picker.choice.selectedBackend === segment.index)
                segment.clicked.connect(() => picker.choice.selectedBackend = segment.index)
            }
        }
    }
}
