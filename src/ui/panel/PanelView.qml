import QtQuick
import Velnora.CommandBar
import Velnora.Conversation
import Velnora.Onboarding
import Velnora.Settings
import Velnora.Shell
import Velnora.Shortcuts

// The panel's root view with the command bar as its chat screen, the shortcuts' cheat sheet over it,
// the settings screen and the onboarding.
PanelRootView {
    id: root

    required property CommandBarViewModel viewModel
    required property ThreadStore threadStore
    required property KnowledgeStore knowledgeStore
    required property TodoStore todoStore
    // The slash commands that match the input, for the palette.
    required property SlashCommandListModel slashCommands
    // Dictation for the microphone button; the updater, none when the application checks for no
    // updates.
    required property VoiceRecorder voiceRecorder
    required property UpdateChecker updates
    required property SettingsEnvironment settingsEnvironment
    required property ShortcutGuide shortcuts

    // The root view's Loader makes the screens in a context of their own, where Qt 6.4 refuses
    // bound components: they reach the root by its id, which qmllint cannot follow.
    // qmllint disable unqualified
    chatScreen: Component {
        CommandBarView {
            viewModel: root.viewModel
            threadStore: root.threadStore
            knowledgeStore: root.knowledgeStore
            todoStore: root.todoStore
            slashCommands: root.slashCommands
            settingsStore: root.settingsEnvironment.settingsStore
            voiceRecorder: root.voiceRecorder
            updates: root.updates
            cornerRadius: root.cornerRadius
            onCloseRequested: root.closeRequested()
            onSettingsRequested: root.router.screen = PanelScreen.Settings
            onAiSettingsRequested: {
                root.router.settingsSection = SettingsSection.Ai
                root.router.screen = PanelScreen.Settings
            }
            cheatSheet: Component {
                ShortcutsCheatSheet {
                    guide: root.shortcuts
                    radius: root.cornerRadius
                    onCloseRequested: root.viewModel.showCheatSheet = false
                }
            }
        }
    }

    onboardingScreen: Component {
        OnboardingView {
            viewModel: root.router.onboarding
            environment: root.settingsEnvironment
            shortcuts: root.shortcuts
            radius: root.cornerRadius
        }
    }

    settingsScreen: Component {
        SettingsView {
            environment: root.settingsEnvironment
            section: root.router.settingsSection
            radius: root.cornerRadius
            onSectionChosen: section => root.router.settingsSection = section
            onBackToChat: root.router.screen = PanelScreen.Chat
        }
    }
    // qmllint enable unqualified
}
