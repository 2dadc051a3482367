import QtQuick

// A stored question or answer in its plain form: the question on the right in a tinted bubble,
// the answer on the left, notes of the system in the middle. The text is selectable and shown
// as written.
Item {
    id: bubble

    property string messageRole: "user"
    property string text
    property var attachmentNames: []
    property string contextText

    readonly property bool isUser: messageRole === "user"
    readonly property bool isSystem: messageRole === "system"
    readonly property real maxTextWidth: Math.min(isUser ? 520 : 620, width - (isUser ? 60 : 0))

    implicitHeight: frame.height + 4

    Rectangle {
        id: frame
        y: 2
        x: bubble.isUser ? bubble.width - width : bubble.isSystem ? (bubble.width - width) / 2 : 0
        width: column.width + (bubble.isUser ? 24 : 0)
        height: column.height + (bubble.isUser ? 16 : 0)
        radius: 12
        color: bubble.isUser ? Qt.rgba(1, 1, 1, 0.1) : "transparent"

        Column {
            id: column
            x: bubble.isUser ? 12 : 0
            y: bubble.isUser ? 8 : 0
            width: Math.min(bubble.maxTextWidth, Math.max(body.implicitWidth, extras.implicitWidth))
            spacing: 4

            Text {
                id: extras
                objectName: "bubbleExtras"
                visible: text.length > 0
                width: parent.width
                text: {
                    const lines = []
                    if (bubble.contextText.length > 0)
                        lines.push(bubble.contextText.split("\n")[0])
                    for (const name of bubble.attachmentNames)
                        lines.push(name)
                    return lines.join("\n")
                }
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 11
                color: Qt.rgba(1, 1, 1, 0.5)
            }

            TextEdit {
                id: body
                objectName: "bubbleText"
                width: parent.width
                text: bubble.text
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.pixelSize: bubble.isSystem ? 12 : 14
                color: bubble.isSystem ? Qt.rgba(1, 1, 1, 0.55) : Qt.rgba(0.92, 0.92, 0.92, 1)
                selectionColor: Qt.rgba(0.35, 0.6, 1.0, 0.45)
                selectedTextColor: "#ffffff"
            }
        }
    }
}
