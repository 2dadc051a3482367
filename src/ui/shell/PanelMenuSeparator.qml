import QtQuick

// The line between groups of a PanelMenu's entries.
Item {
    width: parent ? parent.width : 0
    implicitHeight: 9

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        x: 6
        width: parent.width - 12
        height: 1
        color: Qt.rgba(1, 1, 1, 0.1)
    }
}
