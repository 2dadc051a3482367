import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// A determinate bar of a pull with its whole percentage after it.
RowLayout {
    id: row

    required property PullStatus status
    property real barWidth: 70

    spacing: 6

    ProgressBar {
        objectName: "pullBar"
        Layout.preferredWidth: row.barWidth
        from: 0
        to: 1
        value: row.status.fraction
        Accessible.name: "Download progress"

        background: Rectangle {
            implicitHeight: 4
            radius: 2
            color: Qt.rgba(1, 1, 1, 0.12)
        }
        contentItem: Item {
            implicitHeight: 4

            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, row.status.fraction))
                height: parent.height
                radius: 2
                color: SettingsPalette.accent
            }
        }
    }
    Text {
        objectName: "pullPercent"
        text: row.status.percentText
        textFormat: Text.PlainText
        font.pixelSize: 10
        color: SettingsPalette.secondaryText
    }
}
