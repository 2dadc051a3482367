import QtQuick

// One of the bundled line icons, drawn in the given colour at the given size.
Image {
    id: icon

    property string name
    property color color: "white"
    property real size: 14

    width: size
    height: size
    sourceSize.width: Math.ceil(size * 2)
    sourceSize.height: Math.ceil(size * 2)
    fillMode: Image.PreserveAspectFit
    smooth: true
    source: name.length > 0 ? "image://icon/" + name + "?color=" + encodeURIComponent(icon.color.toString()) : ""
}
