pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Velnora.Answer
import Velnora.CommandBar
import Velnora.Conversation
import Velnora.Shell

// The cited file inside the panel: a header with the file's name and place and its buttons, then
// the numbered lines with the cited row tinted and centred, the PDF opened at the cited page, or
// one line saying why there is nothing to show. Escape closes it before anything else.
FocusScope {
    id: view

    required property CommandBarViewModel viewModel
    required property KnowledgeStore knowledgeStore

    readonly property alias preview: preview
    // The panel's corners, which the backdrop keeps.
    property real radius: 0

    focus: true
    Keys.onEscapePressed: preview.close()

    SourcePreview {
        id: preview
        viewModel: view.viewModel
        knowledgeStore: view.knowledgeStore
        Component.onCompleted: load()
    }
    // The keyboard comes here while the preview is open, so Escape reaches it first.
    Component.onCompleted: forceActiveFocus()

    // Without a blur of the chat behind, its text would show through the lines: the backdrop's
    // colour at full opacity, under the black.
    Rectangle {
        anchors.fill: parent
        radius: view.radius
        color: Qt.rgba(0.11, 0.11, 0.13, 1)
    }
    Rectangle {
        anchors.fill: parent
        radius: view.radius
        color: Qt.rgba(0, 0, 0, 0.78)
    }
    // Presses that nothing takes stay in the preview.
    MouseArea {
        anchors.fill: parent
    }

    Column {
        anchors.fill: parent

        Item {
            id: header
            width: parent.width
            height: Math.max(titleColumn.implicitHeight, buttons.implicitHeight) + 20

            WindowDragArea {
                anchors.fill: parent
            }

            SymbolIcon {
                id: fileIcon
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                name: preview.isPdf ? "file-type" : "file-text"
                size: 13
                color: ChatPalette.accentColor
            }

            Column {
                id: titleColumn
                anchors.left: fileIcon.right
                anchors.leftMargin: 10
                anchors.right: buttons.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                Text {
                    objectName: "previewTitle"
                    width: parent.width
                    text: preview.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: "white"
                }
                Text {
                    width: parent.width
                    text: preview.citedPath
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.pixelSize: 10
                    color: Qt.rgba(1, 1, 1, 0.55)
                }
            }

            Row {
                id: buttons
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                PreviewHeaderButton {
                    objectName: "obsidianButton"
                    visible: preview.canOpenInObsidian
                    symbol: "external-link"
                    label: qsTr("Obsidian")
                    help: qsTr("Open in Obsidian")
                    onClicked: preview.openInObsidian()
                }
                PreviewHeaderButton {
                    objectName: "openButton"
                    visible: preview.canOpen
                    symbol: "square-arrow-out-up-right"
                    label: qsTr("Open")
                    help: qsTr("Open in its default app")
                    onClicked: preview.openFile()
                }
                PreviewHeaderButton {
                    objectName: "showInFolderButton"
                    visible: preview.canShowInFolder
                    symbol: "folder"
                    help: qsTr("Show in folder")
                    onClicked: preview.showInFolder()
                }
                PreviewHeaderButton {
                    objectName: "closePreviewButton"
                    symbol: "x"
                    help: qsTr("Close (Esc)")
                    onClicked: preview.close()
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.08)
        }

        Item {
            id: body
            width: parent.width
            height: parent.height - header.height - 1

            Text {
                objectName: "previewMessage"
                anchors.centerIn: parent
                width: parent.width - 40
                visible: preview.state === SourcePreview.Missing || preview.state === SourcePreview.Refused
                text: preview.message
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Qt.rgba(1, 1, 1, 0.55)
            }

            ListView {
                id: lines
                objectName: "previewLines"
                anchors.fill: parent
                visible: preview.state === SourcePreview.Lines
                clip: true
                topMargin: 8
                bottomMargin: 8
                boundsBehavior: Flickable.StopAtBounds
                model: preview
                ScrollBar.vertical: ScrollBar {}
                // Once the lines are there, on the next turn, so the rows exist.
                onCountChanged: showCitedRow.start()

                Timer {
                    id: showCitedRow
                    interval: 0
                    // The first row is at the top already.
                    onTriggered: {
                        if (preview.scrollRow > 0 && preview.scrollRow < lines.count)
                            lines.positionViewAtIndex(preview.scrollRow, preview.highlightedRow >= 0
                                                      ? ListView.Center : ListView.Beginning)
                    }
                }

                delegate: Rectangle {
                    id: lineRow
                    required property string text
                    required property int number
                    required property bool highlighted
                    width: lines.width
                    height: lineText.implicitHeight + 3
                    color: highlighted ? Qt.rgba(ChatPalette.accentColor.r, ChatPalette.accentColor.g,
                                                 ChatPalette.accentColor.b, 0.16)
                                       : "transparent"

                    Text {
                        x: 10
                        y: 1.5 + lineText.baselineOffset - baselineOffset
                        width: 34
                        horizontalAlignment: Text.AlignRight
                        text: lineRow.number
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        font.family: "monospace"
                        color: Qt.rgba(1, 1, 1, 0.25)
                    }
                    TextEdit {
                        id: lineText
                        x: 54
                        y: 1.5
                        width: lineRow.width - 64
                        text: lineRow.text.length > 0 ? lineRow.text : " "
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: 12
                        color: Qt.rgba(1, 1, 1, lineRow.highlighted ? 0.95 : 0.7)
                        selectionColor: Qt.rgba(0.35, 0.6, 1.0, 0.45)
                        selectedTextColor: "#ffffff"
                    }
                }
            }

            Rectangle {
                anchors.fill: parent
                visible: preview.state === SourcePreview.Pdf
                color: Qt.rgba(0.1, 0.1, 0.1, 1)
            }

            ListView {
                id: pages
                objectName: "previewPages"
                anchors.fill: parent
                visible: preview.state === SourcePreview.Pdf
                clip: true
                spacing: 14
                topMargin: 14
                bottomMargin: 14
                model: visible ? preview.pageCount : 0
                ScrollBar.vertical: ScrollBar {}
                onCountChanged: showCitedPage.start()

                Timer {
                    id: showCitedPage
                    interval: 0
                    onTriggered: {
                        if (pages.count > 0)
                            pages.positionViewAtIndex(preview.pageIndex, ListView.Beginning)
                    }
                }

                delegate: PdfPageItem {
                    required property int index
                    objectName: "pdfPage"
                    x: 14
                    width: pages.width - 28
                    height: pageHeight
                    path: preview.filePath
                    pageIndex: index
                }
            }
        }
    }
}
