import QtQuick
import QtQuick.Controls.Basic
import Velnora.Answer

// The card's Copy button: "Copy", or a check mark and "Copied" while the copy is confirmed.
AbstractButton {
    id: button

    property bool copied: false

    // Pressing a control leaves the keyboard focus (and the answer's selection) where it was.
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    leftPadding: 7
    rightPadding: 7
    topPadding: 3
    bottomPadding: 3

    contentItem: Row {
        spacing: 3
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: button.copied ? "check" : "copy"
            size: 10
            color: Qt.rgba(1, 1, 1, 0.75)
        }
        Text {
            objectName: "copyLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: button.copied ? qsTr("Copied") : qsTr("Copy")
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Qt.rgba(1, 1, 1, 0.75)
        }
    }
    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.08)
    }
}
