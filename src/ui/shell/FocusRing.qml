import QtQuick

// The ring round a control that has the keyboard by Tab, so that a person sees where Space or
// Return goes. It lies over the control's edge and takes no clicks.
Rectangle {
    // Whether the control shows it: its visualFocus, or activeFocus for a plain item.
    property bool shown: false

    anchors.fill: parent
    anchors.margins: -2
    radius: 6
    color: "transparent"
    border.width: 2
    border.color: Qt.rgba(1, 1, 1, 0.85)
    visible: shown
}
