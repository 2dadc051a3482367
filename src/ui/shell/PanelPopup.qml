import QtQuick
import QtQuick.Window

// A popover or menu of the panel in a window of its own, so that it may reach past the panel's
// edges. It opens at a point on the screen, takes the keyboard, and closes on Escape, when
// another window becomes active (a click on the panel or elsewhere), and when the panel hides.
// Its content goes inside; `surface` draws the dark rounded card behind it.
Window {
    id: popup

    // The item of the panel it belongs to.
    required property Item owner
    property real radius: 10
    default property alias content: surface.data
    // The popup was closed, whatever closed it.
    signal dismissed()

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.NoDropShadowWindowHint
    transientParent: owner.Window.window
    color: "transparent"

    // At `point` of the desktop, kept on it.
    function openAt(point: point) {
        x = Math.max(0, Math.min(point.x, Screen.desktopAvailableWidth - width))
        y = Math.max(0, Math.min(point.y, Screen.desktopAvailableHeight - height))
        show()
        raise()
        requestActivate()
        keys.forceActiveFocus()
    }

    onVisibleChanged: {
        if (visible)
            return
        popup.dismissed()
        const panel = owner.Window.window
        if (panel && panel.visible)
            panel.requestActivate()
    }
    onActiveChanged: {
        if (!active && visible)
            close()
    }

    Connections {
        target: popup.owner.Window.window
        function onVisibleChanged() {
            if (!popup.owner.Window.window.visible)
                popup.close()
        }
    }

    Rectangle {
        id: surface
        anchors.fill: parent
        radius: popup.radius
        // Opaque: the transcript under the popup does not show through its list.
        color: Qt.rgba(0.13, 0.13, 0.15, 1)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
    }

    Item {
        id: keys
        focus: true
        Keys.onEscapePressed: popup.close()
    }
}
