import QtQuick
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shell
import Velnora.Shortcuts

// The onboarding screen: five capsules for the steps, the accent ones done or current, and the
// page of the current step. Return presses the page's default button, when it has one; Tab moves
// between its controls.
PanelSurface {
    id: view

    required property OnboardingViewModel viewModel
    required property SettingsEnvironment environment
    required property ShortcutGuide shortcuts

    Component.onCompleted: viewModel.enterStep()

    // Return on a page that no button took: the page's default button, when it has one.
    function pressDefault() {
        switch (viewModel.step) {
        case OnboardingViewModel.Welcome:
            (page.item as WelcomeStep).pressDefault()
            break
        case OnboardingViewModel.Accessibility:
            (page.item as AccessibilityStep).pressDefault()
            break
        case OnboardingViewModel.Provider:
            (page.item as ProviderStep).pressDefault()
            break
        case OnboardingViewModel.Knowledge:
            (page.item as KnowledgeStep).pressDefault()
            break
        case OnboardingViewModel.Hotkey:
            (page.item as HotkeyStep).pressDefault()
            break
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 32
            Layout.rightMargin: 32
            Layout.topMargin: 24
            Layout.bottomMargin: 8
            spacing: 6

            Repeater {
                // Whether each step is done or current.
                model: Array.from({length: view.viewModel.stepCount}, (_, i) => i <= view.viewModel.step)

                Rectangle {
                    required property bool modelData

                    objectName: "stepCapsule"
                    Layout.fillWidth: true
                    implicitHeight: 4
                    radius: 2
                    color: modelData ? SettingsPalette.accent : Qt.rgba(1, 1, 1, 0.14)
                }
            }
        }

        Loader {
            id: page

            objectName: "onboardingStep"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 32
            focus: true
            Keys.onReturnPressed: view.pressDefault()
            Keys.onEnterPressed: view.pressDefault()
            sourceComponent: [welcome, access, provider, knowledge, hotkey][view.viewModel.step]
            onLoaded: (item as FocusScope).forceActiveFocus()
        }
    }

    // qmllint disable unqualified
    Component {
        id: welcome
        WelcomeStep {
            viewModel: view.viewModel
            shortcuts: view.shortcuts
        }
    }
    Component {
        id: access
        AccessibilityStep {
            viewModel: view.viewModel
        }
    }
    Component {
        id: provider
        ProviderStep {
            viewModel: view.viewModel
            environment: view.environment
        }
    }
    Component {
        id: knowledge
        KnowledgeStep {
            viewModel: view.viewModel
        }
    }
    Component {
        id: hotkey
        HotkeyStep {
            viewModel: view.viewModel
            shortcuts: view.shortcuts
        }
    }
    // qmllint enable unqualified
}
