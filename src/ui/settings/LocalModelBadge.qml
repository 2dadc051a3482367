import QtQuick

// A short capsule label of the local-model rows ("Recommended", "No tools", "Good fit").
Rectangle {
    id: badge

    property alias text: label.text
    property color tint: "white"
    property real tintOpacity: 0.2

    implicitWidth: label.implicitWidth + 10
    implicitHeight: label.implicitHeight + 2
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, tintOpacity)

    Text {
        id: label

        anchors.centerIn: parent
        textFormat: Text.PlainText
        font.pixelSize: 9
        font.weight: Font.DemiBold
        color: badge.tint
    }
}
