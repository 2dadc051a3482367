import QtQuick
import Velnora.CommandBar
import Velnora.Settings
import Velnora.Shell

// The panel's root view with the command bar as its chat screen and the settings screen.
PanelRootView {
    id: root

    required property QtObject threadStore
    // The slash commands that match the input, for the palette.
    required property var slashCommands
    required property SettingsEnvironment settingsEnvironment

    chatScreen: Component {
        CommandBarView {
            viewModel: root.viewModel
            threadStore: root.threadStore
            todoStore: root.todoStore
            slashCommands: root.slashCommands
            cornerRadius: root.cornerRadius
            onCloseRequested: root.closeRequested()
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
}
