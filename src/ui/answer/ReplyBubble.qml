import QtQuick
import QtQuick.Controls.Basic
import Velnora.Answer

// The "Reply" capsule over a selection in an answer. It only draws itself and reports clicks;
// the chat bubble decides where and when it shows and what a reply does.
AbstractButton {
    id: button

    // A click must not take the focus from the text whose selection it answers.
    focusPolicy: Qt.NoFocus
    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5

    contentItem: Row {
        spacing: 4
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "reply"
            size: 10
            color: "white"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Reply")
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: "white"
        }
    }
    background: Item {
        // A soft shadow below the capsule: black, fading outwards, 3 points down.
        Repeater {
            model: 4
            Rectangle {
                required property int index
                x: -index * 1.5
                y: 3 - index * 1.5
                width: parent.width + index * 3
                height: parent.height + index * 3
                radius: height / 2
                color: Qt.rgba(0, 0, 0, 0.35 / (index + 2))
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: AnswerPalette.accent
        }
    }
}
