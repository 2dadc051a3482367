import QtQuick
import Velnora.Shortcuts

// What the shortcut recorder shows: the combination as a key cap, or that it waits for one.
Item {
    id: face

    property string keys
    property bool recording

    implicitWidth: recording ? waiting.implicitWidth : cap.implicitWidth
    implicitHeight: Math.max(waiting.implicitHeight, cap.implicitHeight)

    KeyCap {
        id: cap

        anchors.centerIn: parent
        visible: !face.recording
        label: face.keys
    }
    Text {
        id: waiting

        anchors.centerIn: parent
        visible: face.recording
        text: "Type shortcut…"
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: Qt.rgba(0.94, 0.46, 0.42, 1)
    }
}
