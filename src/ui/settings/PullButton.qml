import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Velnora.Settings

// The download control of one model tag: the installed mark, the indeterminate indicator while
// the size is unknown, the bar, "Retry" after a failure (its message as help text) or "Download".
// A suggested row shows "Download" again after a failure, and counts a model as installed only
// under exactly its tag.
Item {
    id: control

    required property LocalModelPulls pulls
    required property string tag
    property bool suggested: false
    property real barWidth: 60
    readonly property alias status: status

    implicitWidth: shown.implicitWidth
    implicitHeight: shown.implicitHeight

    PullStatus {
        id: status

        pulls: control.pulls
        tag: control.tag
        exactName: control.suggested
    }

    StackLayout {
        id: shown

        anchors.fill: parent
        currentIndex: {
            switch (status.kind) {
            case PullStatus.Installed:
                return 0
            case PullStatus.Starting:
                return 1
            case PullStatus.Downloading:
                return 2
            case PullStatus.Failed:
                return control.suggested ? 4 : 3
            default:
                return 4
            }
        }

        SettingsIcon {
            objectName: "installedMark"
            name: "circle-check"
            size: 13
            color: SettingsPalette.green
            Accessible.name: "Installed"

            HoverHandler {
                id: installedHover
            }
            ToolTip.visible: installedHover.hovered
            ToolTip.text: "Installed"
        }
        BusyIndicator {
            objectName: "pullBusy"
            implicitWidth: 16
            implicitHeight: 16
            running: visible
            Accessible.name: "Starting download"
        }
        PullProgressBar {
            status: status
            barWidth: control.barWidth
        }
        Button {
            id: retry

            objectName: "retry"
            text: "Retry"
            focusPolicy: Qt.StrongFocus
            leftPadding: 8
            rightPadding: 8
            topPadding: 3
            bottomPadding: 3
            ToolTip.visible: hovered
            ToolTip.delay: 300
            ToolTip.text: status.failureText
            onClicked: status.pull()

            contentItem: Text {
                text: retry.text
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: SettingsPalette.orange
            }
            background: Rectangle {
                implicitHeight: 20
                radius: 5
                color: Qt.rgba(1, 0.62, 0.04, retry.down ? 0.3 : retry.hovered ? 0.22 : 0.15)
                border.width: 1
                border.color: retry.visualFocus ? SettingsPalette.accent : Qt.rgba(1, 0.62, 0.04, 0.4)
            }
        }
        SettingsButton {
            objectName: "download"
            small: true
            text: "Download"
            onClicked: status.pull()
        }
    }
}
