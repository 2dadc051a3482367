import QtQuick
import QtQuick.Controls.Basic
import Velnora.CommandBar
import Velnora.Conversation

// The question being written. It grows from one to eight lines and scrolls beyond. Return sends,
// Shift+Return adds a line at the end, Up recalls the last question into an empty field, and
// Backspace in an empty field takes back the last attachment, then the context; Tab moves on to the
// next control. Whatever fills the
// field from outside (a command of the palette, a dropped file, a recalled question, a text handed
// to the panel) leaves the caret at the end, so that typing goes on after it.
Item {
    id: field

    required property CommandBarViewModel viewModel
    required property CommandBarActions actions
    property string placeholder

    readonly property alias editor: editor

    // Return sent the question; the container puts the focus back afterwards.
    signal submitted()

    readonly property real lineHeight: fontMetrics.height
    implicitHeight: Math.min(Math.max(editor.implicitHeight, lineHeight), lineHeight * 8)

    function focusEditor() {
        editor.forceActiveFocus()
    }

    // The view model's text, when it differs from what the field shows: it came from outside.
    function takeModelText() {
        if (!field.viewModel || editor.text === field.viewModel.inputText)
            return
        editor.text = field.viewModel.inputText
        editor.cursorPosition = editor.length
    }

    Connections {
        target: field.viewModel
        function onInputTextChanged() {
            field.takeModelText()
        }
    }
    onViewModelChanged: takeModelText()
    Component.onCompleted: takeModelText()

    FontMetrics {
        id: fontMetrics
        font: editor.font
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: editor.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        function ensureVisible(rect) {
            if (contentY >= rect.y)
                contentY = rect.y
            else if (contentY + height <= rect.y + rect.height)
                contentY = rect.y + rect.height - height
        }

        TextArea {
            id: editor
            objectName: "inputEditor"
            width: flick.width
            padding: 0
            leftPadding: 0
            rightPadding: 0
            background: null
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            selectByMouse: true
            font.pixelSize: 14
            color: Qt.rgba(1, 1, 1, 0.92)
            placeholderText: field.placeholder
            placeholderTextColor: Qt.rgba(1, 1, 1, 0.35)
            selectionColor: Qt.rgba(0.35, 0.6, 1.0, 0.45)

            onTextChanged: {
                if (field.viewModel && field.viewModel.inputText !== text)
                    field.viewModel.inputText = text
            }
            onCursorRectangleChanged: flick.ensureVisible(cursorRectangle)

            Keys.onPressed: event => {
                const model = field.viewModel
                if (!model)
                    return
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    event.accepted = true
                    if (event.modifiers & Qt.ControlModifier) {
                        // The send button's shortcut: acts only while the button is enabled.
                        if (model.inputText !== "")
                            field.actions.submit()
                        return
                    }
                    if (event.modifiers & Qt.ShiftModifier) {
                        model.inputText = model.inputText + "\n"
                        return
                    }
                    field.actions.submit()
                    field.submitted()
                    return
                }
                // Tab moves on to the panel's controls; a question has no use for tab characters.
                if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                    event.accepted = true
                    const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
                    const next = editor.nextItemInFocusChain(forward)
                    if (next && next !== editor)
                        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                    return
                }
                if (event.key === Qt.Key_Up && event.modifiers === Qt.NoModifier) {
                    if (field.actions.recallLastQuery())
                        event.accepted = true
                    return
                }
                if (event.key === Qt.Key_Backspace && model.inputText === "") {
                    if (field.actions.removeLastPending())
                        event.accepted = true
                }
            }
        }
    }
}
