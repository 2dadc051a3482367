import QtQuick
import QtQuick.Controls.Basic
import Velnora.Settings

// The editor of a wizard question: plain text on a faint rounded field that grows with its text
// between `minLines` and `maxLines` lines (one line: a single-line field, Return does nothing).
// Edits go out through `edited`; `text` follows the model.
ScrollView {
    id: editor

    property alias text: area.text
    property int minLines: 1
    property int maxLines: 1
    property string accessibleName

    signal edited(string text)

    readonly property real lineHeight: fontMetrics.lineSpacing
    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(minLines, Math.min(maxLines, area.lineCount)) * lineHeight + 20
    clip: true
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    FontMetrics {
        id: fontMetrics

        font: area.font
    }

    TextArea {
        id: area

        objectName: editor.objectName + ".area"
        padding: 10
        wrapMode: editor.maxLines > 1 ? TextEdit.Wrap : TextEdit.NoWrap
        textFormat: TextEdit.PlainText
        font.pixelSize: 13
        color: SettingsPalette.primaryText
        selectionColor: Qt.rgba(0.35, 0.6, 1.0, 0.45)
        selectByMouse: true
        Accessible.name: editor.accessibleName
        onTextChanged: editor.edited(text)
        Keys.onReturnPressed: event => event.accepted = editor.maxLines === 1
        Keys.onEnterPressed: event => event.accepted = editor.maxLines === 1
        // Tab moves between the questions; an answer has no use for tab characters.
        Keys.onPressed: event => {
            if (event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab)
                return
            event.accepted = true
            const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
            const next = area.nextItemInFocusChain(forward)
            if (next && next !== area)
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        }
        background: Rectangle {
            radius: 8
            color: Qt.rgba(1, 1, 1, 0.55 * 0.08)
            border.width: 1
            border.color: area.activeFocus ? Qt.rgba(0.039, 0.518, 1, 0.6) : "transparent"
        }
    }
}
