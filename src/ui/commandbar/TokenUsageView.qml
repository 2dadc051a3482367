import QtQuick
import QtQuick.Controls.Basic
import Velnora.CommandBar
import Velnora.Conversation

// The token counts of the last answer in short form, the exact numbers in the tool tip.
Control {
    id: usage

    required property real input
    required property real output

    readonly property color ink: Qt.rgba(1, 1, 1, 0.4)

    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    padding: 0
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: TokenCounts.toolTip(usage.input, usage.output)

    contentItem: Row {
        spacing: 3

        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow-down"
            size: 7
            color: usage.ink
        }
        Text {
            objectName: "inputTokens"
            anchors.verticalCenter: parent.verticalCenter
            text: TokenCounts.compact(usage.input)
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: 10
            color: usage.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "·"
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: 10
            color: usage.ink
        }
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow-up"
            size: 7
            color: usage.ink
        }
        Text {
            objectName: "outputTokens"
            anchors.verticalCenter: parent.verticalCenter
            text: TokenCounts.compact(usage.output)
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pixelSize: 10
            color: usage.ink
        }
        }
}
