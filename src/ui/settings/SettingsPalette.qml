pragma Singleton
import QtQuick

// The settings screen's colours: always dark, whatever the desktop's colour scheme.
QtObject {
    readonly property color accent: Qt.rgba(0.94, 0.46, 0.42, 1)
    readonly property color background: Qt.rgba(0.055, 0.063, 0.082, 1)
    readonly property color sidebar: Qt.rgba(0.078, 0.086, 0.106, 1)
    readonly property color divider: Qt.rgba(1, 1, 1, 0.07)

    readonly property color primaryText: "white"
    readonly property color secondaryText: Qt.rgba(1, 1, 1, 0.55)
    readonly property color tertiaryText: Qt.rgba(1, 1, 1, 0.3)

    // The desktop palette's dark-scheme hues for states and kinds.
    readonly property color blue: "#0a84ff"
    readonly property color green: "#30d158"
    readonly property color orange: "#ff9f0a"
    readonly property color purple: "#bf5af2"
    readonly property color red: "#ff453a"

    // The badge colour of each memory category, in the order of the categories.
    readonly property var memoryCategories: [blue, green, orange, purple]
}
