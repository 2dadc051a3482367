import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// The Memory page: how many memories there are, a form to add one by hand, and the list, newest
// first, in which a memory is edited in place or deleted. Nothing is grouped or sorted here.
Item {
    id: page

    required property MemoryStore memoryStore

    // The add form's state: it lasts as long as the page.
    property string newMemoryText: ""
    property int newMemoryCategory: memories.defaultCategory
    property bool showingAdd: false

    function addMemory() {
        if (!memories.add(newMemoryText, newMemoryCategory))
            return
        newMemoryText = ""
        closeForm()
    }
    // A hidden field would keep the keyboard: the page takes it.
    function closeForm() {
        showingAdd = false
        page.forceActiveFocus()
    }

    MemoryListModel {
        id: memories

        memoryStore: page.memoryStore
    }

    FocusSink {
        anchors.fill: parent
        target: page
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 10
            Layout.bottomMargin: 10

            Text {
                objectName: "memoryCount"
                text: memories.count === 1 ? "1 memory stored" : memories.count + " memories stored"
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: SettingsPalette.secondaryText
            }
            Item {
                Layout.fillWidth: true
            }
            SettingsButton {
                objectName: "addMemory"
                small: true
                iconName: "plus"
                text: "Add"
                onClicked: page.showingAdd = !page.showingAdd
            }
        }

        RowLayout {
            visible: page.showingAdd
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 10
            spacing: 8

            // An opened form is for typing at once.
            onVisibleChanged: {
                if (visible)
                    newMemoryField.forceActiveFocus()
            }

            CategoryPicker {
                objectName: "newMemoryCategory"
                Layout.preferredWidth: 110
                model: memories.categoryNames
                currentIndex: page.newMemoryCategory
                onActivated: index => page.newMemoryCategory = index
            }
            SettingsTextField {
                id: newMemoryField

                objectName: "newMemoryText"
                Layout.fillWidth: true
                placeholderText: "e.g. I prefer bullet points"
                text: page.newMemoryText
                onTextEdited: page.newMemoryText = text
                onAccepted: page.addMemory()
                // Escape closes the form and keeps what was typed for the next opening.
                onEscaped: page.closeForm()
            }
            SettingsButton {
                objectName: "saveMemory"
                text: "Save"
                enabled: memories.canAdd(page.newMemoryText)
                onClicked: page.addMemory()
            }
        }
        Rectangle {
            visible: page.showingAdd
            Layout.fillWidth: true
            implicitHeight: 1
            color: SettingsPalette.divider
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: SettingsPalette.divider
        }

        Flickable {
            id: list

            visible: memories.count > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: rows.implicitHeight + 16
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                contentItem: Rectangle {
                    implicitWidth: 6
                    radius: 3
                    color: Qt.rgba(1, 1, 1, 0.25)
                }
            }

            FocusSink {
                width: list.width
                height: Math.max(list.height, list.contentHeight)
                target: page
            }

            Column {
                id: rows

                x: 16
                y: 8
                width: list.width - 32
                spacing: 4

                Repeater {
                    model: memories
                    delegate: MemoryRow {
                        width: parent ? parent.width : 0
                    }

                    onItemAdded: (index, item) => {
                        const row = item as MemoryRow
                        row.save.connect(text => memories.commitEdit(row.memoryId, text))
                        row.remove.connect(() => memories.remove(row.memoryId))
                    }
                }
            }
        }

        Item {
            objectName: "memoryEmptyState"
            visible: memories.count === 0
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                anchors.centerIn: parent
                width: parent.width - 64
                spacing: 10

                SettingsIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "brain"
                    size: 32
                    color: SettingsPalette.tertiaryText
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "No memories yet"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: SettingsPalette.secondaryText
                }
                HelpText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    color: SettingsPalette.tertiaryText
                    markdown: "Say things like \"I prefer markdown\" or type\n`remember: my stack is Next.js` in the chat."
                }
            }
        }
    }
}
