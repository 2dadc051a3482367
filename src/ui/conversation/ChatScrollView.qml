import QtQuick
import QtQuick.Controls.Basic
import Velnora.Conversation

// The transcript: the empty state, the stored messages of the active chat, the live bubble and
// an anchor at the very end. It follows the end when one or two messages arrive, while the answer
// streams and when another chat is shown, and offers "Scroll to bottom" on longer chats while
// their end is out of view.
Item {
    id: root

    // The container's thread store and view model; the list follows them.
    required property ThreadStore threadStore
    required property CommandBarViewModel viewModel
    readonly property alias transcript: transcript
    readonly property alias list: list

    signal retry()
    // "Reply" over a selection in an answer made its text the context of the next question.
    signal replied()
    // The empty chat's "Open Settings".
    signal settingsRequested()

    implicitHeight: 140

    // Set when the transcript went to its end for a new message or another chat, until the user
    // scrolls: rows lay their text out after they are created, and a long answer keeps its end
    // in view as it takes its final height.
    property bool followsEnd: false

    // Rows above the view take their height a moment after they are made; meanwhile the first row
    // that starts in view stays where it is. (The list does so itself only for the first row it
    // holds.) A row that reaches into the view from above takes its height upwards.
    property Item anchorRow: null
    property real anchorOffset: 0
    function anchorTopRow() {
        let top = list.itemAt(list.width / 2, list.contentY + 1)
        if (top !== null && top.y < list.contentY) {
            const next = list.itemAt(list.width / 2, top.y + top.height + list.spacing + 1)
            if (next !== null && next.y < list.contentY + list.height)
                top = next
        }
        root.anchorRow = top
        root.anchorOffset = top !== null ? top.y - list.contentY : 0
    }
    // The list places the rows a move reaches just after it tells of the move.
    Timer {
        id: anchorLater
        interval: 0
        onTriggered: root.anchorTopRow()
    }
    Connections {
        target: root.anchorRow
        function onYChanged() {
            if (!root.followsEnd && transcript.liveText.length === 0)
                list.contentY = root.anchorRow.y - root.anchorOffset
        }
    }

    function scrollToBottom() {
        root.followsEnd = true
        list.positionViewAtEnd()
        root.noteEnd()
    }

    // Whether the end of the transcript is in view, as of the last scroll or growth: a change of
    // the view's own height reads what it was before.
    property bool endInView: true
    function noteEnd() {
        // Where positionViewAtEnd() leaves it, give or take a few pixels.
        root.endInView = list.contentY + list.height >= list.originY + list.contentHeight - 4
    }
    // On the next turn of the event loop; the timer goes with the view.
    function scheduleScrollToBottom() {
        scrollLater.start()
    }

    Timer {
        id: scrollLater
        interval: 0
        onTriggered: root.scrollToBottom()
    }

    AnswerActions {
        id: answerActions
        viewModel: root.viewModel
    }

    EmptyStateModel {
        id: emptyModel
        viewModel: root.viewModel
    }
    // Showing the panel brings the empty chat on screen too.
    Connections {
        target: root.viewModel
        function onIsPanelVisibleChanged() {
            if (root.viewModel.isPanelVisible && transcript.showsEmptyState)
                emptyModel.appeared()
        }
    }

    TranscriptRowHeights {
        id: rowHeights
    }

    ChatTranscriptModel {
        id: transcript
        threadStore: root.threadStore
        viewModel: root.viewModel

        property int lastCount: 0

        onMessageCountChanged: {
            const grown = messageCount - lastCount
            lastCount = messageCount
            if (grown === 1 || grown === 2)
                root.scrollToBottom()
        }
        onLiveTextChanged: root.scrollToBottom()
        onThreadIdChanged: root.scheduleScrollToBottom()
        Component.onCompleted: lastCount = messageCount
    }

    ListView {
        id: list
        objectName: "transcriptList"
        anchors.fill: parent
        clip: true
        model: transcript
        spacing: 4
        topMargin: 14
        bottomMargin: 14
        boundsBehavior: Flickable.StopAtBounds
        // With nothing to scroll it is background, and a press there moves the panel.
        interactive: contentHeight + topMargin + bottomMargin > height
        reuseItems: false
        // Rows are made ahead of the view, 2000 pixels above and below it and a little each turn,
        // so that scrolling meets rows that are already laid out.
        cacheBuffer: 2000

        // While the answer streams its text lays out a moment after it arrived; keep the end in
        // view as it grows.
        onContentHeightChanged: {
            if (transcript.liveText.length > 0 || root.followsEnd)
                root.scrollToBottom()
            else
                root.noteEnd()
        }
        onMovementStarted: root.followsEnd = false
        onContentYChanged: {
            root.anchorTopRow()
            anchorLater.restart()
            root.noteEnd()
        }
        onOriginYChanged: root.noteEnd()
        // A row that comes in under the transcript (the follow-up questions, a context) takes its
        // room from the bottom: what was at the end, the answer's action row, stays in view.
        onHeightChanged: {
            if (root.followsEnd || root.endInView)
                root.scrollToBottom()
            else
                root.noteEnd()
        }

        // The list makes its header and footer in contexts of their own, where Qt 6.4 refuses bound
        // components: these and the rows reach the view by its ids, which qmllint cannot follow.
        // qmllint disable unqualified
        header: Item {
            width: list.width
            height: emptyState.visible ? emptyState.implicitHeight + list.spacing : 0
            EmptyStateView {
                id: emptyState
                objectName: "emptyState"
                x: 14
                width: parent.width - 28
                model: emptyModel
                visible: transcript.showsEmptyState
                // Each time it comes on screen.
                onVisibleChanged: {
                    if (visible)
                        emptyModel.appeared()
                }
                Component.onCompleted: {
                    if (visible)
                        emptyModel.appeared()
                }
                onSettingsRequested: root.settingsRequested()
            }
        }

        delegate: TranscriptRowView {
            transcript: root.transcript
            actions: answerActions
            heights: rowHeights
            x: 14
            width: list.width - 28
            onRetry: root.retry()
            onReplied: root.replied()
        }

        footer: Item {
            objectName: "bottom"
            width: list.width
            height: 1
        }
        // qmllint enable unqualified

        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
            onPressedChanged: {
                if (pressed)
                    root.followsEnd = false
            }
        }
    }

    // Only while there is something below to go to.
    ScrollToBottomButton {
        objectName: "scrollToBottomButton"
        visible: transcript.messageCount > 4 && !root.endInView
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 12
        anchors.bottomMargin: 8
        onClicked: root.scrollToBottom()
    }

    Component.onCompleted: scheduleScrollToBottom()
}
