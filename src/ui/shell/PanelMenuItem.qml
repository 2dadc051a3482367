import QtQuick

// One entry of a PanelMenu. A click closes the menu and then runs the entry.
Rectangle {
    id: item

    property alias text: label.text
    property bool destructive: false
    property string symbol: ""

    signal triggered()

    width: parent ? parent.width : implicitWidth
    implicitWidth: label.implicitWidth + 40
    implicitHeight: 26
    radius: 5
    color: enabled && hover.hovered ? Qt.rgba(0.94, 0.46, 0.42, 0.85) : "transparent"
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.MenuItem
    Accessible.name: label.text

    Image {
        id: icon
        visible: item.symbol.length > 0
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 13
        height: 13
        sourceSize.width: 26
        sourceSize.height: 26
        source: visible ? "image://icon/" + item.symbol + "?color=" + encodeURIComponent(label.color.toString()) : ""
    }

    Text {
        id: label
        x: item.symbol.length > 0 ? 28 : 10
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: item.destructive && !hover.hovered ? Qt.rgba(1, 0.45, 0.42, 1) : Qt.rgba(1, 1, 1, 0.92)
    }

    HoverHandler {
        id: hover
    }

    MouseArea {
        anchors.fill: parent
        enabled: item.enabled
        onClicked: {
            item.Window.window.close()
            item.triggered()
        }
    }
}
