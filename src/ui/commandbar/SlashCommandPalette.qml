pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic

// The slash commands that match the input, over a list model with the roles "trigger" (the word
// after the slash; or "name"), "subtitle" (or "description"), "icon", and, when the model has
// them, "title", "usage" and "isSkill". It shows nothing when no command matches. It asks for the
// room of `maximumRows` rows and scrolls through the rest; given less room, down to one row, it
// scrolls too, so that it never covers what lies under it.
Item {
    id: commandPalette

    property var model
    property int maximumRows: 5
    readonly property int count: rows.count
    readonly property real padding: 6
    readonly property bool scrolls: flick.contentHeight > flick.height + 0.5
    // The height of the first `maximumRows` rows, and of the first one, with the frame's padding.
    readonly property real fullHeight: rowsHeight(maximumRows)
    readonly property real oneRowHeight: rowsHeight(1)

    // The chosen command's usage text: the model's "usage", or "/" and its name and a blank.
    signal commandChosen(string usage)

    function rowsHeight(limit) {
        // Read so that the height follows rows that come, go or change their size.
        const all = column.implicitHeight
        const shown = Math.min(limit, rows.count)
        if (shown === rows.count)
            return all + 2 * padding
        let height = 0
        for (let i = 0; i < shown; ++i) {
            const row = rows.itemAt(i)
            height += row ? row.height : 0
        }
        return height + column.spacing * (shown - 1) + 2 * padding
    }

    visible: count > 0
    implicitHeight: visible ? fullHeight : 0
    // Another filter starts at its first match.
    onCountChanged: flick.contentY = 0

    Rectangle {
        id: frame
        x: 10
        width: commandPalette.width - 20
        height: commandPalette.height
        radius: 12
        color: Qt.rgba(0.17, 0.17, 0.19, 0.92)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)

        Flickable {
            id: flick
            objectName: "paletteList"
            anchors.fill: parent
            anchors.topMargin: commandPalette.padding
            anchors.bottomMargin: commandPalette.padding
            contentWidth: width
            contentHeight: column.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: commandPalette.scrolls

            ScrollBar.vertical: ScrollBar {
                policy: commandPalette.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            Column {
                id: column
                width: flick.width
                spacing: 2

                Repeater {
                    id: rows
                    model: commandPalette.model

                    CommandRow {
                        required property var model
                        objectName: "commandRow"
                        width: column.width
                        name: model.trigger ?? model.name ?? ""
                        title: model.title ?? ""
                        description: model.subtitle ?? model.description ?? ""
                        symbol: model.icon ?? ""
                        isSkill: model.isSkill ?? false
                        onClicked: commandPalette.commandChosen(model.usage ?? ("/" + name + " "))
                    }
                }
            }
        }
    }
}
