import QtQuick

// The rounded, translucent dark surface a screen of the panel is drawn on. A press on any part that
// the content does not cover drags the panel. Children go on top of the surface.
Item {
    id: surface

    default property alias content: holder.data
    property real radius: 16

    VisualEffectBackground {
        anchors.fill: parent
        radius: surface.radius
    }

    Rectangle {
        anchors.fill: parent
        radius: surface.radius
        color: Qt.rgba(0, 0, 0, 0.6)
    }

    WindowDragArea {
        anchors.fill: parent
    }

    Item {
        id: holder

        anchors.fill: parent
    }
}
