import QtQuick
import Velnora.Shell

// The floating panel's one view: the screen the router names. Every screen is drawn dark, whatever
// the desktop's colour scheme. The chat and settings screens are `chatScreen` and `settingsScreen`,
// handed in by the modules that draw them.
Item {
    id: root

    required property QtObject router
    required property QtObject viewModel
    property QtObject todoStore: null
    property real cornerRadius: 16
    property Component chatScreen: null
    property Component settingsScreen: null

    // The views ask for the panel to close; the controller hides it.
    signal closeRequested()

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
                return root.router.onboarding ? onboarding : null
            }
            return null
        }
    }

    Component {
        id: onboarding

        OnboardingPlaceholder {
            onboarding: root.router.onboarding
            radius: root.cornerRadius
        }
    }
}
