import QtQuick

// The frame the answer's cards share: 14 points of padding at the sides and 12 above and below,
// on a rounded rectangle filled with the tint and bordered with it more strongly.
Item {
    id: card

    property color tint: "white"
    property real fillOpacity: 0.12
    property real borderOpacity: 0.35
    // The width the card may take; what it takes is its content's, unless it fills.
    property real availableWidth: 0
    property bool fills: false
    default property alias cardContent: inner.data
    // The content's own width, for a card that takes what its content needs.
    property real contentWidth: inner.childrenRect.width
    readonly property real innerWidth: width - 28

    width: fills ? availableWidth : Math.min(availableWidth, contentWidth + 28)
    implicitHeight: inner.childrenRect.height + 24

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, card.fillOpacity)
        border.width: 1
        border.color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, card.borderOpacity)
    }

    Item {
        id: inner
        x: 14
        y: 12
        width: card.innerWidth
        height: childrenRect.height
    }
}
