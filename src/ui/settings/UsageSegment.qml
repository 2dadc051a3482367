import QtQuick
import QtQuick.Controls.Basic

// One choice of the usage page's segmented pickers; filled while it is the chosen one.
AbstractButton {
    id: segment

    required property int index
    required property string modelData
    property bool selected: false

    text: modelData
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: modelData
    Accessible.role: Accessible.RadioButton
    Accessible.checked: selected

    contentItem: Text {
        text: segment.modelData
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        leftPadding: 10
        rightPadding: 10
        font.pixelSize: 12
        font.weight: segment.selected ? Font.DemiBold : Font.Normal
        color: segment.selected ? "white" : Qt.rgba(1, 1, 1, 0.7)
    }
    background: Rectangle {
        radius: 5
        color: segment.selected ? Qt.rgba(1, 1, 1, 0.16) : segment.hovered ? Qt.rgba(1, 1, 1, 0.07) : "transparent"
        border.width: segment.visualFocus ? 1 : 0
        border.color: "white"
    }
}
