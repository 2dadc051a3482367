import QtQuick
import Velnora.Answer

// One code block of a Markdown text, on the ground the text leaves for it: its lines as they
// were written, never wrapped, indentation and tabs kept. A line wider than the block scrolls
// sideways: with the scroll bar under the code, a sideways wheel or trackpad, Shift and the
// wheel, or the arrow keys once the code has the keyboard. A drag in the code selects it.
Item {
    id: block

    required property MarkdownDocument source
    required property int blockIndex

    // Read again whenever the text is laid out anew.
    readonly property rect ground: source.layoutRevision >= 0 ? source.codeBlockRect(blockIndex) : Qt.rect(0, 0, 0, 0)
    readonly property real padding: source.layoutRevision >= 0 ? source.codeBlockPadding(blockIndex) : 0
    // How far the code is scrolled, and how wide it is with its padding.
    property real contentX: 0
    readonly property real contentWidth: Math.max(width, codeLoader.implicitWidth + 2 * padding)
    readonly property real maximumX: Math.max(0, contentWidth - width)
    readonly property bool scrolls: maximumX > 0.5

    function scrollTo(x: real) {
        block.contentX = Math.max(0, Math.min(block.maximumX, x))
    }

    x: ground.x
    y: ground.y
    width: ground.width
    height: ground.height
    clip: true
    onMaximumXChanged: scrollTo(contentX)

    Rectangle {
        anchors.fill: parent
        color: block.source.layoutRevision >= 0 ? block.source.codeBlockGround(block.blockIndex) : "transparent"
    }

    // Made a little each turn of the event loop: an answer may hold many code blocks, and its
    // grounds show at once. Qt 6.4 refuses bound components in a Loader: the edit reaches the
    // block by its id, which qmllint cannot follow.
    // qmllint disable unqualified
    Loader {
        id: codeLoader
        x: block.padding - block.contentX
        y: block.padding
        asynchronous: true
        sourceComponent: TextEdit {
            id: code
            objectName: "codeText"
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.NoWrap
            textFormat: TextEdit.RichText
            color: "#ebebeb"
            selectionColor: Qt.rgba(0.35, 0.6, 1.0, 0.45)
            selectedTextColor: "#ffffff"
            Accessible.name: qsTr("Code")

            function fill() {
                block.source.showCodeBlock(block.blockIndex, code.textDocument)
            }

            // Filled once the edit is complete: completing it resets its document.
            Component.onCompleted: code.fill()
            Keys.onPressed: event => {
                const steps = {
                    [Qt.Key_Left]: block.contentX - 40,
                    [Qt.Key_Right]: block.contentX + 40,
                    [Qt.Key_Home]: 0,
                    [Qt.Key_End]: block.maximumX
                }
                if (block.scrolls && steps[event.key] !== undefined) {
                    block.scrollTo(steps[event.key])
                    event.accepted = true
                }
            }

            Connections {
                target: block.source
                function onContentReplaced() { code.fill() }
            }
        }
    }
    // qmllint enable unqualified

    // Only a sideways turn, or Shift with the wheel: the wheel alone scrolls the transcript.
    WheelHandler {
        enabled: block.scrolls
        orientation: Qt.Horizontal
        onWheel: event => block.scrollTo(block.contentX
                                         - (event.pixelDelta.x !== 0 ? event.pixelDelta.x : event.angleDelta.x / 2))
    }
    WheelHandler {
        enabled: block.scrolls
        orientation: Qt.Vertical
        acceptedModifiers: Qt.ShiftModifier
        onWheel: event => block.scrollTo(block.contentX
                                         - (event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 2))
    }

    // The scroll bar, in the padding under the code: its thumb can be dragged.
    Rectangle {
        id: thumb
        objectName: "codeScrollBar"
        readonly property real travel: block.width - width - 4
        visible: block.scrolls
        x: 2 + (block.maximumX > 0 ? block.contentX / block.maximumX * travel : 0)
        y: block.height - height - 2
        width: Math.max(24, (block.width - 4) * block.width / block.contentWidth)
        height: drag.active || hover.hovered ? 6 : 4
        radius: height / 2
        color: Qt.rgba(1, 1, 1, drag.active || hover.hovered ? 0.45 : 0.25)

        HoverHandler {
            id: hover
            enabled: block.scrolls
        }
        DragHandler {
            id: drag
            property real startX: 0
            enabled: block.scrolls
            target: null
            yAxis.enabled: false
            onActiveChanged: if (active) startX = block.contentX
            onTranslationChanged: block.scrollTo(startX + translation.x / thumb.travel * block.maximumX)
        }
    }
}
