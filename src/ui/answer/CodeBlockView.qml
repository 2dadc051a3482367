import QtQuick
import QtQuick.Controls
import Velnora.Answer

// One code block of a Markdown text, on the ground the text leaves for it: its lines as they
// were written, never wrapped, indentation and tabs kept. A line wider than the block scrolls
// sideways: with the scroll bar, a sideways wheel or trackpad, Shift and the wheel, or the arrow
// keys once the code has the keyboard. A drag in it selects code.
Item {
    id: block

    required property MarkdownDocument source
    required property int blockIndex

    // Read again whenever the text is laid out anew.
    readonly property rect ground: source.layoutRevision >= 0 ? source.codeBlockRect(blockIndex) : Qt.rect(0, 0, 0, 0)
    readonly property real padding: source.layoutRevision >= 0 ? source.codeBlockPadding(blockIndex) : 0
    readonly property alias contentX: view.contentX
    readonly property alias contentWidth: view.contentWidth
    readonly property bool scrolls: view.contentWidth > width + 0.5

    function scrollBy(dx: real) {
        view.contentX = Math.max(0, Math.min(view.contentWidth - view.width, view.contentX + dx))
    }
    function fill() {
        block.source.showCodeBlock(block.blockIndex, code.textDocument)
    }

    x: ground.x
    y: ground.y
    width: ground.width
    height: ground.height

    Rectangle {
        anchors.fill: parent
        color: block.source.layoutRevision >= 0 ? block.source.codeBlockGround(block.blockIndex) : "transparent"
    }

    Flickable {
        id: view
        anchors.fill: parent
        clip: true
        interactive: false
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: Math.max(width, code.implicitWidth + 2 * block.padding)
        contentHeight: height

        TextEdit {
            id: code
            objectName: "codeText"
            x: block.padding
            y: block.padding
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.NoWrap
            textFormat: TextEdit.RichText
            color: "#ebebeb"
            selectionColor: Qt.rgba(0.35, 0.6, 1.0, 0.45)
            selectedTextColor: "#ffffff"
            Accessible.name: qsTr("Code")

            // Filled once the edit is complete: completing it resets its document.
            Component.onCompleted: block.fill()
            Keys.onLeftPressed: block.scrollBy(-40)
            Keys.onRightPressed: block.scrollBy(40)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Home) {
                    view.contentX = 0
                    event.accepted = true
                } else if (event.key === Qt.Key_End) {
                    block.scrollBy(view.contentWidth)
                    event.accepted = true
                }
            }
        }

        ScrollBar.horizontal: ScrollBar {
            objectName: "codeScrollBar"
            policy: block.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
    }

    Connections {
        target: block.source
        function onContentReplaced() { block.fill() }
    }

    // Only a sideways turn, or Shift with the wheel: the wheel alone scrolls the transcript.
    WheelHandler {
        enabled: block.scrolls
        orientation: Qt.Horizontal
        onWheel: event => block.scrollBy(event.pixelDelta.x !== 0 ? -event.pixelDelta.x : -event.angleDelta.x / 2)
    }
    WheelHandler {
        enabled: block.scrolls
        orientation: Qt.Vertical
        acceptedModifiers: Qt.ShiftModifier
        onWheel: event => block.scrollBy(event.pixelDelta.y !== 0 ? -event.pixelDelta.y : -event.angleDelta.y / 2)
    }
}
