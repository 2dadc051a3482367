pragma ComponentBehavior: Bound

import QtQuick

// The slash commands that match the input, over a list model with the roles "trigger" (the word
// after the slash; or "name"), "subtitle" (or "description"), "icon", and, when the model has
// them, "title", "usage" and "isSkill". It shows nothing when no command matches.
Item {
    id: commandPalette

    property var model
    readonly property int count: rows.count

    // The chosen command's usage text: the model's "usage", or "/" and its name and a blank.
    signal commandChosen(string usage)

    visible: count > 0
    implicitHeight: visible ? frame.height : 0

    Rectangle {
        id: frame
        x: 10
        width: commandPalette.width - 20
        height: column.implicitHeight + 12
        radius: 12
        color: Qt.rgba(0.17, 0.17, 0.19, 0.92)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)

        Column {
            id: column
            y: 6
            width: parent.width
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
