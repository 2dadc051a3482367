import QtQuick
import QtQuick.Controls.Basic
import Velnora.Answer
import Velnora.Conversation

// One cited file under an answer: its name (and line), the file icon when what the model was
// shown backs it, the warning icon in orange when not. A file outside the notes shows, but cannot
// be clicked. The tool tip says which.
Item {
    id: pill

    required property citationValue citation

    readonly property bool hovering: pointer.containsMouse
    // A click opens the preview over the pill: its tool tip waits until the pointer comes back.
    property bool tipDismissed: false
    readonly property color foreground: !citation.verified ? Qt.rgba(ChatPalette.orange.r, ChatPalette.orange.g,
                                                                      ChatPalette.orange.b, 0.85)
                                                           : Qt.rgba(1, 1, 1, hovering ? 0.85 : 0.55)

    signal clicked()

    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 6

    Accessible.role: Accessible.Button
    Accessible.name: citation.label
    Accessible.description: citation.toolTip

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Qt.rgba(1, 1, 1, pill.hovering && pill.citation.inNotes ? 0.12 : 0.07)
    }

    Row {
        id: label
        x: 7
        y: 3
        spacing: 4
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: pill.citation.verified ? "file-text" : "triangle-alert"
            size: 9
            color: pill.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.citation.label
            textFormat: Text.PlainText
            maximumLineCount: 1
            font.pixelSize: 10
            font.weight: Font.Medium
            color: pill.foreground
        }
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: pill.citation.inNotes ? Qt.LeftButton : Qt.NoButton
        cursorShape: pill.citation.inNotes ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            pill.tipDismissed = true
            pill.clicked()
        }
        onContainsMouseChanged: {
            if (!containsMouse)
                pill.tipDismissed = false
        }
    }

    ToolTip.visible: hovering && !tipDismissed
    ToolTip.delay: 500
    ToolTip.text: citation.toolTip
}
