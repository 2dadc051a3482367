import QtQuick
import QtQuick.Layouts
import Velnora.Shell

// The onboarding screen until the onboarding views exist: one button that completes the onboarding,
// so that the chat stays reachable.
PanelSurface {
    id: root

    required property OnboardingViewModel onboarding

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: 18

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Velnora"
            textFormat: Text.PlainText
            font.family: "Instrument Serif"
            font.pixelSize: 48
            color: "white"
        }

        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Your assistant, one keystroke away."
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: Qt.rgba(1, 1, 1, 0.7)
        }

        PanelButton {
            objectName: "finishOnboarding"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            prominent: true
            text: "Get Started"
            onClicked: root.onboarding.finish()
            // The default button: it has the keyboard from the start.
            Component.onCompleted: forceActiveFocus()
        }
    }
}
