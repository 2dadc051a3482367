import QtQuick

// The one forward button of the provider and knowledge steps: "Continue", the default action,
// once the step is ready; "Skip for now" before.
Item {
    id: next

    required property bool ready

    signal continued()
    signal skipped()

    // Return on the page presses the button only while it reads "Continue".
    function pressDefault() {
        if (ready)
            continued()
    }

    implicitWidth: Math.max(continueButton.implicitWidth, skipButton.implicitWidth)
    implicitHeight: Math.max(continueButton.implicitHeight, skipButton.implicitHeight)

    OnboardingButton {
        id: continueButton

        objectName: "onboardingContinue"
        anchors.right: parent.right
        visible: next.ready
        prominent: true
        text: "Continue"
        onClicked: next.continued()
    }
    OnboardingButton {
        id: skipButton

        objectName: "onboardingSkip"
        anchors.right: parent.right
        visible: !next.ready
        text: "Skip for now"
        onClicked: next.skipped()
    }
}
