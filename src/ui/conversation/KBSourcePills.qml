import QtQuick
import Velnora.Answer

// The knowledge-base sources an answer drew on: a "Sources" header and one pill per source,
// wrapped into rows.
Column {
    id: pills

    required property var sources

    spacing: 4

    Row {
        spacing: 4
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "library"
            size: 9
            color: Qt.rgba(1, 1, 1, 0.35)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Sources")
            textFormat: Text.PlainText
            font.pixelSize: 10
            font.weight: Font.Medium
            color: Qt.rgba(1, 1, 1, 0.35)
        }
    }

    FlowLayout {
        objectName: "sourcePills"
        width: pills.width
        height: implicitHeight
        spacing: 4

        Repeater {
            model: pills.sources
            Rectangle {
                id: sourcePill
                required property string modelData
                implicitWidth: source.implicitWidth + 14
                implicitHeight: source.implicitHeight + 6
                radius: 6
                color: Qt.rgba(1, 1, 1, 0.07)

                Row {
                    id: source
                    x: 7
                    y: 3
                    spacing: 4
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "file-text"
                        size: 9
                        color: Qt.rgba(1, 1, 1, 0.5)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: sourcePill.modelData
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        color: Qt.rgba(1, 1, 1, 0.5)
                    }
                }
            }
        }
    }
}
