import QtQuick
import QtQuick.Layouts

// A hairline between the rows of the main column.
Rectangle {
    Layout.fillWidth: true
    Layout.preferredHeight: 1
    implicitHeight: 1
    color: Qt.rgba(1, 1, 1, 0.35)
    opacity: 0.3
}
