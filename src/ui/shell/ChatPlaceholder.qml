import QtQuick
import QtQuick.Layouts

// The chat screen until the command bar exists: the open chat as plain text, a status line, the
// question field and the pin that keeps the panel open.
Item {
    id: root

    required property QtObject viewModel
    required property QtObject transcript
    property real radius: 16

    function focusInput() {
        input.forceActiveFocus()
    }

    VisualEffectBackground {
        anchors.fill: parent
        radius: root.radius
        border.color: Qt.rgba(1, 1, 1, 0.12)
        border.width: 1
    }

    WindowDragArea {
        anchors.fill: parent
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true

            Text {
                text: "Velnora"
                textFormat: Text.PlainText
                font.family: "Instrument Serif"
                font.pixelSize: 26
                color: "white"
            }

            Item {
                Layout.fillWidth: true
            }

            Rectangle {
                id: pinButton

                objectName: "pinButton"
                implicitWidth: 28
                implicitHeight: 28
                radius: 6
                color: pinHover.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"

                Image {
                    anchors.centerIn: parent
                    sourceSize: Qt.size(16, 16)
                    source: root.viewModel.isPinned ? "image://icon/pin?color=%23f0756b"
                                                    : "image://icon/pin-off?color=%23b3ffffff"
                }

                HoverHandler {
                    id: pinHover
                }

                TapHandler {
                    onTapped: root.viewModel.isPinned = !root.viewModel.isPinned
                }
            }
        }

        Flickable {
            id: scroller

            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: conversation.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            onContentHeightChanged: contentY = Math.max(0, contentHeight - height)

            TextEdit {
                id: conversation

                objectName: "conversation"
                width: scroller.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: root.transcript.text
                font.pixelSize: 14
                color: Qt.rgba(1, 1, 1, 0.9)
                selectionColor: Qt.rgba(0.94, 0.46, 0.42, 0.5)
            }
        }

        Text {
            objectName: "status"
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.transcript.status
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 2
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Qt.rgba(1, 1, 1, 0.55)
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 40
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.06)
            border.color: input.activeFocus ? Qt.rgba(0.94, 0.46, 0.42, 0.7) : Qt.rgba(1, 1, 1, 0.1)

            TextInput {
                id: input

                objectName: "input"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                verticalAlignment: TextInput.AlignVCenter
                clip: true
                focus: true
                text: root.viewModel.inputText
                onTextEdited: root.viewModel.inputText = text
                onAccepted: root.transcript.submit()
                font.pixelSize: 14
                color: "white"
                selectionColor: Qt.rgba(0.94, 0.46, 0.42, 0.5)
                selectByMouse: true

                Text {
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    visible: input.text.length === 0
                    text: "Ask anything…"
                    textFormat: Text.PlainText
                    font: input.font
                    color: Qt.rgba(1, 1, 1, 0.35)
                }
            }
        }
    }

    Connections {
        target: root.viewModel

        function onIsPanelVisibleChanged() {
            if (root.viewModel.isPanelVisible)
                Qt.callLater(root.focusInput)
        }
    }

    Component.onCompleted: Qt.callLater(root.focusInput)
}
