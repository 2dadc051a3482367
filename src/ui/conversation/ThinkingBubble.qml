pragma ComponentBehavior: Bound

import QtQuick

// Three dots that light up in turn while the model has not written anything yet in this turn:
// none, one, two, three lit, then all dim again, one step every 0.4 s.
Item {
    id: bubble

    property int dotCount: 0

    function advanceDots() {
        dotCount = (dotCount + 1) % 4
    }

    implicitWidth: dots.implicitWidth + 8
    implicitHeight: dots.implicitHeight + 16 + 4

    Row {
        id: dots
        x: 4
        y: 2 + 8
        spacing: 5

        Repeater {
            model: 3

            Rectangle {
                required property int index
                objectName: "thinkingDot" + index
                width: 7
                height: 7
                radius: 3.5
                color: "white"
                opacity: index < bubble.dotCount ? 0.7 : 0.2

                Behavior on opacity {
                    NumberAnimation { duration: 300; easing.type: Easing.InOutQuad }
                }
            }
        }
    }

    Timer {
        interval: 400
        repeat: true
        running: true
        onTriggered: bubble.advanceDots()
    }
}
