import QtQuick
import Velnora.CommandBar
import Velnora.Conversation
import Velnora.Shell

// The panel's root view with the command bar as its chat screen.
PanelRootView {
    id: root

    required property CommandBarViewModel viewModel
    required property ThreadStore threadStore
    required property TodoStore todoStore
    // The slash commands that match the input, for the palette.
    required property SlashCommandListModel slashCommands

    // The root view's Loader makes the chat screen in a context of its own, where Qt 6.4 refuses
    // bound components: it reaches the root by its id, which qmllint cannot follow.
    // qmllint disable unqualified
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
    // qmllint enable unqualified
}
