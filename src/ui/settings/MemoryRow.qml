import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// One memory of the Memory page: its category, its text, and the ways to edit it in place or
// delete it (shown while the pointer is over the row). In the editor Return keeps the text,
// Escape drops it, and moving the keyboard elsewhere keeps it too. The text is always plain.
// From the keyboard, Tab reaches the row, Return edits it and Delete deletes it.
Item {
    id: row

    required property string memoryId
    required property string content
    required property int category
    required property string categoryName
    readonly property color badgeColor: SettingsPalette.memoryCategories[category] ?? SettingsPalette.green

    property bool isEditing: false
    readonly property bool hovering: hover.hovered

    // A commit with the editor's text; the owner decides whether it changes anything.
    signal save(string text)
    signal remove()

    function beginEdit() {
        editor.text = content
        isEditing = true
        // The editor exists from now on: it takes the keyboard on the next turn.
        focusLater.start()
    }
    function commitEdit() {
        if (!isEditing)
            return
        leaveEditor()
        row.save(editor.text)
    }
    function cancelEdit() {
        leaveEditor()
    }
    // A hidden editor would keep the keyboard: the row takes it, unless it went elsewhere.
    function leaveEditor() {
        isEditing = false
        if (editor.activeFocus)
            row.forceActiveFocus()
    }

    objectName: "memoryRow"
    implicitHeight: layout.implicitHeight + 8
    activeFocusOnTab: true

    Keys.onReturnPressed: beginEdit()
    Keys.onEnterPressed: beginEdit()
    Keys.onDeletePressed: row.remove()

    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        visible: row.activeFocus
        radius: 6
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(0.94, 0.46, 0.42, 0.6)
    }

    HoverHandler {
        id: hover
    }

    Timer {
        id: focusLater

        interval: 0
        onTriggered: {
            editor.forceActiveFocus()
            editor.cursorPosition = editor.length
        }
    }

    RowLayout {
        id: layout

        y: 4
        width: row.width
        spacing: 10

        Item {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: row.isEditing ? 3 : 1
            implicitWidth: 80
            implicitHeight: badge.height

            Rectangle {
                id: badge

                width: badgeText.implicitWidth + 12
                height: badgeText.implicitHeight + 4
                radius: 4
                color: Qt.rgba(row.badgeColor.r, row.badgeColor.g, row.badgeColor.b, 0.12)

                Text {
                    id: badgeText

                    anchors.centerIn: parent
                    text: row.categoryName
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: row.badgeColor
                }
            }
        }

        Text {
            objectName: "memoryContent"
            visible: !row.isEditing
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: row.content
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: "white"

            TapHandler {
                onDoubleTapped: row.beginEdit()
            }
        }

        Rectangle {
            visible: row.isEditing
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            implicitHeight: Math.min(editor.implicitHeight, editorMetrics.height * 6 + editor.topPadding
                                     + editor.bottomPadding)
            radius: 5
            color: Qt.rgba(1, 1, 1, 0.06)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.15)
            clip: true

            FontMetrics {
                id: editorMetrics

                font: editor.font
            }

            ScrollView {
                anchors.fill: parent

                TextArea {
                    id: editor

                    objectName: "memoryEditor"
                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 3
                    bottomPadding: 3
                    background: null
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    selectByMouse: true
                    font.pixelSize: 13
                    color: "white"
                    selectionColor: Qt.rgba(0.35, 0.6, 1.0, 0.45)

                    Keys.onReturnPressed: event => {
                        event.accepted = true
                        row.commitEdit()
                    }
                    Keys.onEnterPressed: event => {
                        event.accepted = true
                        row.commitEdit()
                    }
                    Keys.onEscapePressed: event => {
                        event.accepted = true
                        row.cancelEdit()
                    }
                    onActiveFocusChanged: {
                        if (!activeFocus)
                            row.commitEdit()
                    }
                }
            }
        }

        Row {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: row.isEditing ? 3 : 0
            spacing: 8

            RowButton {
                visible: row.isEditing
                objectName: "saveEdit"
                iconName: "check"
                iconColor: SettingsPalette.green
                toolTip: "Save (Return)"
                onClicked: row.commitEdit()
            }
            RowButton {
                visible: row.isEditing
                objectName: "cancelEdit"
                iconName: "x"
                iconColor: Qt.rgba(1, 1, 1, 0.7)
                toolTip: "Cancel (Esc)"
                onClicked: row.cancelEdit()
            }
            RowButton {
                visible: !row.isEditing
                objectName: "editMemory"
                shown: row.hovering || row.activeFocus
                iconName: "pencil"
                iconColor: Qt.rgba(1, 1, 1, 0.7)
                toolTip: "Edit"
                onClicked: row.beginEdit()
            }
            RowButton {
                visible: !row.isEditing
                objectName: "deleteMemory"
                shown: row.hovering || row.activeFocus
                iconName: "trash-2"
                iconColor: Qt.rgba(1, 0.27, 0.23, 0.7)
                toolTip: "Delete"
                onClicked: row.remove()
            }
        }
    }
}
