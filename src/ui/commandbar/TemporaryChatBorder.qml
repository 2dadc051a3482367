import QtQuick
import Velnora.Conversation

// The outline of a temporary chat. Its opacity breathes between 0.25 and 0.5 with a period of
// five seconds, redrawn every frame while it is shown; it takes no clicks.
Item {
    id: outline

    property bool shown: false
    property real breath: 0.25
    property real radius: 16

    // The breathing opacity at a time in seconds.
    function breathAt(seconds) {
        return ((Math.sin(2 * seconds * Math.PI / 5) + 1) * 0.5) * 0.25 + 0.25
    }

    opacity: shown ? 1 : 0
    visible: opacity > 0
    enabled: false

    Behavior on opacity {
        NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
    }

    FrameAnimation {
        running: outline.visible
        // Seconds since the first of January 2001, the phase the breathing starts from.
        onTriggered: outline.breath = outline.breathAt(Date.now() / 1000 - 978307200)
    }

    Rectangle {
        anchors.fill: parent
        radius: outline.radius
        color: "transparent"
        border.width: 1.5
        border.color: Qt.rgba(ChatPalette.accentColor.r, ChatPalette.accentColor.g, ChatPalette.accentColor.b,
                              outline.breath)
    }
}
