import QtQuick
import Velnora.Shell

// The floating panel's one view: the screen the router names. Every screen is drawn dark, whatever
// the desktop's colour scheme. The chat, settings and onboarding screens are `chatScreen`,
// `settingsScreen` and `onboardingScreen`, handed in by the modules that draw them.
Item {
    id: root

    required property PanelRouter router
    property real cornerRadius: 16
    property Component chatScreen: null
    property Component settingsScreen: null
    property Component onboardingScreen: null

    // The views ask for the panel to close; the router passes it on to the controller, which
    // hides it.
    signal closeRequested()
    onCloseRequested: router.closeRequested()

    Loader {
        id: screen

        objectName: "screen"
        anchors.fill: parent
        sourceComponent: {
            switch (root.router.screen) {
            case PanelScreen.Chat:
                return root.chatScreen
            case PanelScreen.Settings:
                return root.settingsScreen
            case PanelScreen.Onboarding:
                return root.router.onboarding ? root.onboardingScreen : null
            }
            return null
        }
    }
}
