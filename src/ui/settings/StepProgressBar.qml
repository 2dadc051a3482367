pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Velnora.Settings

// The wizard's progress: `total` thin bars, blue up to and including `current`.
RowLayout {
    id: bar

    required property int current
    required property int total

    spacing: 4

    Repeater {
        model: bar.total

        delegate: Rectangle {
            id: capsule

            required property int index

            Layout.fillWidth: true
            implicitHeight: 3
            radius: 1.5
            color: capsule.index <= bar.current ? SettingsPalette.blue : Qt.rgba(1, 1, 1, 0.55 * 0.25)

            Behavior on color {
                ColorAnimation {
                    duration: 200
                    easing.type: Easing.InOutQuad
                }
            }
        }
    }
}
