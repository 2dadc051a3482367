import QtQuick
import QtQuick.Controls.Basic

// One backend of the segmented choice; filled with the accent while it is the selected one.
AbstractButton {
    id: segment

    required property int index
    required property string modelData
    property bool selected: false

    objectName: "backend." + modelData
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    contentItem: Text {
        text: segment.modelData
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 12
        font.weight: segment.selected ? Font.DemiBold : Font.Normal
        color: segment.selected ? "white" : Qt.rgba(1, 1, 1, 0.7)
    }
    background: Rectangle {
        radius: 5
        color: segment.selected ? Qt.rgba(0.94, 0.46, 0.42, 0.85)
                                : segment.hovered ? Qt.rgba(1, 1, 1, 0.07) : "transparent"
        border.width: segment.visualFocus ? 1 : 0
        border.color: "white"
    }
}
