import QtQuick
import Velnora.CommandBar
import Velnora.Shell

// The panel's root view with the command bar as its chat screen.
PanelRootView {
    id: root

    required property QtObject threadStore
    // The slash commands that match the input, for the palette.
    required property var slashCommands

    chatScreen: Component {
        CommandBarView {
            viewModel: root.viewModel
            threadStore: root.threadStore
            todoStore: root.todoStore
            slashCommands: root.slashCommands
            cornerRadius: root.cornerRadius
            onCloseRequested: root.closeRequested()
            onSettingsRequested: root.router.screen = PanelScreen.Settings
        }
    }
}
