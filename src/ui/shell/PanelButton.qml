import QtQuick

// A plain text button for the panel's screens. Tab reaches it, its ring shows that it has the
// keyboard, and Return, Enter or Space press it.
Rectangle {
    id: button

    property alias text: label.text
    property bool prominent: false

    signal clicked()

    activeFocusOnTab: true
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()

    implicitWidth: label.implicitWidth + 28
    implicitHeight: 32
    radius: 8
    color: prominent ? (tap.pressed ? Qt.rgba(0.94, 0.46, 0.42, 0.8) : Qt.rgba(0.94, 0.46, 0.42, 1))
                     : (hover.hovered ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(1, 1, 1, 0.08))
    Accessible.role: Accessible.Button
    Accessible.name: label.text

    Text {
        id: label

        anchors.centerIn: parent
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: "white"
    }

    FocusRing {
        shown: button.activeFocus
        radius: button.radius + 2
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        id: tap

        onTapped: button.clicked()
    }
}
