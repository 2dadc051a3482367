import QtQuick
import Velnora.CommandBar

// One row of the model picker's list: a section's title, or one of its models.
Item {
    id: entry

    required property int index
    required property bool isTitle
    required property string text
    required property bool isSelected

    // The row's model was clicked.
    signal picked()

    objectName: isTitle ? "modelGroup." + text : "modelRow." + text
    implicitHeight: isTitle ? 32 : 28

    Text {
        visible: entry.isTitle
        x: 12
        y: 12
        height: 16
        text: entry.text
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 10
        font.weight: Font.DemiBold
        color: Qt.rgba(1, 1, 1, 0.55)
    }
    ModelPickerRow {
        visible: !entry.isTitle
        anchors.fill: parent
        name: entry.text
        isSelected: entry.isSelected
        onClicked: entry.picked()
    }
}
