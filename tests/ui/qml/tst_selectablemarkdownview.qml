import QtQuick
import QtTest
import Velnora.Answer

Item {
    id: root
    width: 800
    height: 600

    property var reported: []
    readonly property string sample: "Hello **world** again.\n\nA second paragraph that is long enough to wrap when the view is narrow, "
                                     + "with more words so that it takes several lines at a small width."

    MouseArea {
        id: dragArea  // stands for the panel's window-drag area behind the text
        anchors.fill: parent
    }

    SelectableMarkdownView {
        id: view
        width: 600
        messageId: "6f1c2b1e-3f4a-4f6b-9c1d-2a7e5b8c9d00"
        markdown: root.sample
        onSelectionReported: selection => root.reported.push(selection)
    }

    SignalSpy {
        id: reports
        target: view
        signalName: "selectionReported"
    }

    SignalSpy {
        id: dragPresses
        target: dragArea
        signalName: "pressed"
    }

    TestCase {
        name: "SelectableMarkdownView"
        when: windowShown

        function init() {
            view.markdown = root.sample
            view.width = 600
            view.deselect()
            wait(0)
            reports.clear()
            root.reported = []
        }

        function lastReport() {
            reports.wait(1000)
            return root.reported[root.reported.length - 1]
        }

        function test_rendersThePlainText() {
            compare(view.getText(0, view.length), "Hello world again.\u2029A second paragraph that is long enough to wrap when the view is narrow, with more words so that it takes several lines at a small width.")
        }

        function test_heightFollowsWidth() {
            const wide = view.height
            verify(wide > 0)
            view.width = 200
            verify(view.height > wide, "narrower text is taller")
            const narrow = view.height
            view.width = 120
            verify(view.height > narrow)
            view.width = 600
            compare(view.height, wide)
            compare(view.height, view.implicitHeight)
        }

        function test_selectionIsReportedLater() {
            view.select(6, 11)
            compare(reports.count, 0, "reported on the next turn of the event loop, not at once")
            const selection = lastReport()
            verify(selection !== null)
            compare(selection.text, "world")
            compare(selection.messageId, "6f1c2b1e-3f4a-4f6b-9c1d-2a7e5b8c9d00")
            verify(selection.rect.width > 0)
            verify(selection.rect.height > 0)
            const start = view.positionToRectangle(6)
            fuzzyCompare(selection.rect.x, start.x, 1)
            fuzzyCompare(selection.rect.y, start.y, 1)
        }

        function test_selectionOnTheSecondParagraphLiesLower() {
            view.select(0, 5)
            const first = lastReport()
            reports.clear()
            view.select(view.length - 6, view.length - 1)
            const second = lastReport()
            compare(second.text, "width")
            verify(second.rect.y > first.rect.y + first.rect.height)
        }

        function test_trimmedAcrossLineBreaks() {
            view.select(12, 24)
            const selection = lastReport()
            compare(selection.text, "again.\nA sec")
        }

        function test_whiteSpaceOnlyIsAClear() {
            view.select(11, 12)
            compare(lastReport(), null)
        }

        function test_collapsingIsAClear() {
            view.select(0, 5)
            compare(lastReport().text, "Hello")
            reports.clear()
            view.deselect()
            compare(lastReport(), null)
        }

        function test_sameMarkdownKeepsTheSelection() {
            const text = view.markdown
            view.select(0, 5)
            lastReport()
            view.markdown = ""
            view.markdown = text
            compare(view.selectedText, "")  // a new text replaced the contents
            view.select(0, 5)
            lastReport()
            view.erpBaseUrl = "https://erp.example.com"  // renders anew, to the same styled text
            compare(view.selectedText, "Hello")
            view.erpBaseUrl = ""
        }

        function test_dragSelectsAndNeverReachesTheWindow() {
            dragPresses.clear()
            const a = view.positionToRectangle(0)
            const b = view.positionToRectangle(5)
            mousePress(view, a.x + 1, a.y + a.height / 2)
            mouseMove(view, b.x, b.y + b.height / 2)
            mouseRelease(view, b.x, b.y + b.height / 2)
            compare(dragPresses.count, 0)
            compare(lastReport().text, "Hello")
        }

        function test_linksOnlyForSafeSchemes() {
            view.markdown = "[safe](https://example.com/x) and [unsafe](javascript:alert(1))"
            const safe = view.positionToRectangle(2)
            const unsafe = view.positionToRectangle(view.getText(0, view.length).indexOf("unsafe") + 2)
            compare(view.linkAt(safe.x, safe.y + safe.height / 2), "https://example.com/x")
            compare(view.linkAt(unsafe.x, unsafe.y + unsafe.height / 2), "")
        }
    }
}
