import QtQuick
import Velnora.CommandBar
import Velnora.Shell

// The panel's root view with the command bar as its chat screen.
PanelRootView {
    id: root

    required property QtObject threadStore
    // The slash commands that match the input, for the palette.
    required property var slashCommands
    // Dictation for the microphone button; the updater, none when the application checks for no
    // updates.
    required property VoiceRecorder voiceRecorder
    required property UpdateChecker updates

    chatScreen: Component {
        CommandBarView {
            viewModel: root.viewModel
            threadStore: root.threadStore
            todoStore: root.todoStore
            slashCommands: root.slashCommands
            voiceRecorder: root.voiceRecorder
            updates: root.updates
            cornerRadius: root.cornerRadius
            onCloseRequested: root.closeRequested()
        }
    }
}
