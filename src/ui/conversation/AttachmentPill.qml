import QtQuick
import Velnora.Answer
import Velnora.Conversation

// A file attached to a question: the symbol of its kind and its name.
Rectangle {
    id: pill

    required property string filename
    readonly property bool isImage: SymbolNames.isImageAttachment(filename)

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    radius: 8
    color: Qt.rgba(1, 1, 1, 0.1)

    Row {
        id: row
        x: 8
        y: 4
        spacing: 5
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: SymbolNames.iconFor(SymbolNames.attachmentSymbol(pill.filename))
            size: 10
            // The system pink for pictures.
            color: pill.isImage ? Qt.rgba(1.0, 0.216, 0.373, 0.9) : Qt.rgba(1, 1, 1, 0.6)
        }
        Text {
            objectName: "attachmentName"
            anchors.verticalCenter: parent.verticalCenter
            text: pill.filename
            textFormat: Text.PlainText
            maximumLineCount: 1
            font.pixelSize: 11
            font.weight: Font.Medium
            color: Qt.rgba(1, 1, 1, 0.75)
        }
    }
}
