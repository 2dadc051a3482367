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
    // "Open Settings" under the note of an empty list.
    signal setupRequested()

    // No key and no local server: there is nothing to choose, and the list says why instead.
    readonly property bool isEmpty: models.groupCount === 0

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.NoDropShadowWindowHint
    width: 280
    // From bindings alone: the note's texts lay themselves out before the window shows.
    height: isEmpty ? setup.y + setup.implicitHeight + 14
                    : models.listHeight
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

    Item {
        objectName: "emptyModelNote"
        anchors.fill: parent
        visible: popover.isEmpty

        Text {
            id: emptyTitle
            x: 14
            y: 14
            width: parent.width - 28
            text: "No models to choose from"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Qt.rgba(1, 1, 1, 0.9)
        }
        Text {
            id: emptyReason
            objectName: "emptyModelReason"
            x: 14
            y: emptyTitle.y + emptyTitle.implicitHeight + 4
            width: parent.width - 28
            text: "No API key is set and no local model is available. Add a key, or set up a local model, in Settings → AI."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Qt.rgba(1, 1, 1, 0.6)
        }
        AbstractButton {
            id: setup
            objectName: "modelSetupButton"
            x: 14
            y: emptyReason.y + emptyReason.implicitHeight + 10
            focusPolicy: Qt.StrongFocus
            focus: popover.isEmpty
            hoverEnabled: true
            text: "Open Settings"
            leftPadding: 12
            rightPadding: 12
            topPadding: 5
            bottomPadding: 5
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            Accessible.name: text
            onClicked: {
                popover.close()
                popover.setupRequested()
            }
            Keys.onReturnPressed: setup.clicked()
            Keys.onEnterPressed: setup.clicked()
            Keys.onEscapePressed: popover.close()
            background: Rectangle {
                radius: 6
                color: Qt.rgba(1, 1, 1, setup.hovered ? 0.16 : 0.1)
                border.width: setup.visualFocus ? 1 : 0
                border.color: Qt.rgba(1, 1, 1, 0.6)
            }
            contentItem: Text {
                text: setup.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 12
                color: "white"
            }
        }
    }

    Flickable {
        id: list

        objectName: "modelPickerList"
        anchors.fill: parent
        contentWidth: width
        contentHeight: rows.implicitHeight + 8
        visible: !popover.isEmpty
        clip: true
        focus: !popover.isEmpty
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
