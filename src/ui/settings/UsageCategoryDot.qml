import QtQuick

// The round swatch of a category's colour.
Rectangle {
    property real size: 9

    implicitWidth: size
    implicitHeight: size
    radius: size / 2
}
