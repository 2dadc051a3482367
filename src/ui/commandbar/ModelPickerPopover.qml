import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Velnora.CommandBar

// The model picker's list in a pop-up window of its own, so that it fits however small the
// panel is: each section's title, then its models. A choice, Escape or a click elsewhere closes it.
// It is a window the window manager activates, not a grabbing pop-up, so that the keyboard goes
// back to the panel, with its input, when it closes.
Window {
    id: popover

    required property ModelPickerModel models

    // A model was chosen.
    signal chosen()

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.NoDropShadowWindowHint
    width: 280
    height: models.listHeight
    color: Qt.rgba(0.12, 0.13, 0.16, 1)

    onActiveChanged: {
        if (!active && visible)
            close()
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
        z: 1
    }

    Flickable {
        id: list

        objectName: "modelPickerList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: rows.implicitHeight + 8
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
        Keys.onEscapePressed: popover.close()

        Column {
            id: rows

            width: list.width

            Repeater {
                model: popover.models
                delegate: ModelPickerEntry {}

                onItemAdded: (index, item) => {
                    const entry = item as ModelPickerEntry
                    entry.width = Qt.binding(() => rows.width)
                    entry.picked.connect(() => {
                        if (popover.models.choose(entry.index))
                            popover.chosen()
                        popover.close()
                    })
                }
            }
        }
    }
}
