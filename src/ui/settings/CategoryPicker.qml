import QtQuick
import QtQuick.Controls.Basic
import Velnora.Settings

// A pop-up list of choices for the dark settings; Escape closes an open list before anything else.
ComboBox {
    id: control

    implicitHeight: 26
    font.pixelSize: 13
    focusPolicy: Qt.StrongFocus

    contentItem: Text {
        leftPadding: 8
        rightPadding: control.indicator.width + 6
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: control.displayText
        textFormat: Text.PlainText
        font: control.font
        color: "white"
    }

    indicator: SettingsIcon {
        x: control.width - width - 7
        y: (control.height - height) / 2
        name: "chevron-down"
        size: 11
        color: Qt.rgba(1, 1, 1, 0.6)
    }

    background: Rectangle {
        radius: 6
        color: control.pressed ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(1, 1, 1, 0.08)
        border.width: 1
        border.color: control.visualFocus ? SettingsPalette.accent : Qt.rgba(1, 1, 1, 0.12)
    }

    delegate: ItemDelegate {
        id: choice

        required property int index
        required property string modelData

        width: ListView.view ? ListView.view.width : implicitWidth
        height: 26
        highlighted: ListView.isCurrentItem
        contentItem: Text {
            leftPadding: 8
            verticalAlignment: Text.AlignVCenter
            text: choice.modelData
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: "white"
        }
        background: Rectangle {
            radius: 4
            color: choice.highlighted ? Qt.rgba(0.94, 0.46, 0.42, 0.35) : "transparent"
        }
    }

    popup: Popup {
        y: control.height + 2
        width: control.width
        padding: 3
        implicitHeight: contentItem.implicitHeight + 6

        contentItem: ListView {
            implicitHeight: contentHeight
            clip: true
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
        }
        background: Rectangle {
            radius: 6
            color: Qt.rgba(0.13, 0.14, 0.17, 1)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.15)
        }
    }
}
