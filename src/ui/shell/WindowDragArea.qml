import QtQuick

// A transparent area that moves its window while the user drags it. The window manager does the
// move; where there is none, the window follows the pointer itself.
MouseArea {
    id: area

    property point pressPoint
    property bool movingOurselves: false

    acceptedButtons: Qt.LeftButton

    onPressed: mouse => {
        movingOurselves = !Window.window.startSystemMove()
        pressPoint = Qt.point(mouse.x, mouse.y)
    }
    onPositionChanged: mouse => {
        if (!movingOurselves || !pressed)
            return
        Window.window.x += mouse.x - pressPoint.x
        Window.window.y += mouse.y - pressPoint.y
    }
    onReleased: movingOurselves = false
}
