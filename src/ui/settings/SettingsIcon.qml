import QtQuick
import Velnora.Answer

// A bundled line icon that keeps its size in layouts too.
Item {
    id: box

    property alias name: icon.name
    property alias color: icon.color
    property real size: 14

    implicitWidth: size
    implicitHeight: size

    SymbolIcon {
        id: icon

        anchors.centerIn: parent
        size: box.size
    }
}
