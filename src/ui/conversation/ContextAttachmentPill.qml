import QtQuick
import QtQuick.Controls.Basic
import Velnora.Answer

// The context that went with a question, on one line; the whole of it in the tooltip.
Rectangle {
    id: pill

    required property string text
    // At most this wide; the text is cut at its end.
    property real maximumWidth: 520

    implicitWidth: Math.min(maximumWidth, icon.width + 5 + label.implicitWidth + 16)
    implicitHeight: Math.max(icon.height, label.implicitHeight) + 8
    radius: 8
    color: Qt.rgba(1, 1, 1, 0.1)

    SymbolIcon {
        id: icon
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        name: "paperclip"
        size: 10
        color: Qt.rgba(1, 1, 1, 0.6)
    }
    Text {
        id: label
        objectName: "contextText"
        x: icon.x + icon.width + 5
        width: pill.width - x - 8
        anchors.verticalCenter: parent.verticalCenter
        text: pill.text.replace(/\n/g, " ").trim()
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 11
        font.weight: Font.Medium
        color: Qt.rgba(1, 1, 1, 0.75)
    }

    HoverHandler {
        id: hover
    }
    ToolTip.visible: hover.hovered
    ToolTip.delay: 600
    ToolTip.text: pill.text
}
