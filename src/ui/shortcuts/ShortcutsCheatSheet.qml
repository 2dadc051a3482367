import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Velnora.Answer
import Velnora.Shortcuts

// The keyboard shortcuts over the chat, in four sections, each line with its current combination
// as a key cap ("—" for one the user cleared). It only shows: the combinations are changed in the
// settings. It covers the whole window, so that nothing under it takes a click; the sheet itself is
// 460 by 540 where the window holds that, smaller where it does not, and its sections scroll under
// a header that stays.
Item {
    id: root

    required property ShortcutGuide guide
    // The panel's corners, which the backdrop follows.
    property real radius: 0

    signal closeRequested()

    width: Window.width
    height: Window.height

    // Modal: presses beside the sheet go nowhere.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Qt.rgba(0, 0, 0, 0.35)
    }

    Rectangle {
        id: sheet

        objectName: "cheatSheet"
        anchors.centerIn: parent
        width: Math.min(460, root.width - 24)
        height: Math.min(540, root.height - 24)
        radius: 10
        clip: true
        color: "#1f1f22"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 10
                Layout.bottomMargin: 10

                SymbolIcon {
                    Layout.preferredWidth: size
                    Layout.preferredHeight: size
                    name: "keyboard"
                    size: 14
                    color: "#0a84ff"
                }
                Text {
                    text: "Keyboard shortcuts"
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: "white"
                }
                Item {
                    Layout.fillWidth: true
                }
                Text {
                    text: "Edit in Settings → Shortcuts"
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Qt.rgba(1, 1, 1, 0.55)
                }
                AbstractButton {
                    id: close

                    objectName: "closeCheatSheet"
                    padding: 6
                    implicitWidth: 11 + 2 * padding
                    implicitHeight: 11 + 2 * padding
                    focusPolicy: Qt.NoFocus
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Close (Esc)"
                    onClicked: root.closeRequested()
                    contentItem: SymbolIcon {
                        name: "x"
                        size: 11
                        color: close.hovered ? Qt.rgba(1, 1, 1, 0.85) : Qt.rgba(1, 1, 1, 0.55)
                    }
                    background: null
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Qt.rgba(1, 1, 1, 0.2)
            }

            Flickable {
                id: scroll

                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentWidth: width
                contentHeight: sections.implicitHeight + 40
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: scroll.contentHeight > scroll.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }

                Column {
                    id: sections

                    x: 20
                    y: 20
                    width: scroll.width - 40
                    spacing: 16

                    Repeater {
                        model: root.guide.cheatSheet
                        delegate: CheatSheetSection {}
                    }
                }
            }
        }
    }
}
