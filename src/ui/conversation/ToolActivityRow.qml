import QtQuick

// The tools a model turn called, in one quiet line.
Item {
    id: row

    property var toolNames: []

    implicitHeight: label.implicitHeight + 4

    Text {
        id: label
        objectName: "toolActivityText"
        y: 2
        width: row.width
        text: row.toolNames.join(", ")
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        font.pixelSize: 11
        color: Qt.rgba(1, 1, 1, 0.45)
    }
}
