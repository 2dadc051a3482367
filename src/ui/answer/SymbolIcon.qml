import QtQuick

// One of the bundled line icons, drawn in the given colour at the given size. An item around the
// image, whose own implicit size would be that of its source, twice `size`: a control that sizes
// its content item by it would draw the icon twice as large.
Item {
    id: icon

    property string name
    property color color: "white"
    property real size: 14

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Image {
        anchors.fill: parent
        sourceSize.width: Math.ceil(icon.size * 2)
        sourceSize.height: Math.ceil(icon.size * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
        source: icon.name.length > 0 ? "image://icon/" + icon.name + "?color=" + encodeURIComponent(icon.color.toString()) : ""
    }
}
