import QtQuick
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shell

// The field view of the selected backend: the local one's or a hosted one's. The local fields
// close "Advanced" whenever they are left, so they show it closed each time they come back.
ColumnLayout {
    id: view

    required property AIProviderPicker choice
    required property SettingsStore settingsStore
    required property CredentialRefusals refusals
    required property LocalModelPulls localModelPulls
    property real spacingBetween: 10

    spacing: 0

    ProviderFields {
        id: provider

        store: view.settingsStore
        backend: view.choice.selectedBackend
    }

    OllamaFields {
        visible: view.choice.selectedBackend === Backend.Ollama
        Layout.fillWidth: true
        settingsStore: view.settingsStore
        pulls: view.localModelPulls
        spacingBetween: view.spacingBetween
        onVisibleChanged: {
            if (!visible)
                showAdvanced = false
        }
    }
    HostedKeyFields {
        visible: view.choice.selectedBackend !== Backend.Ollama
        Layout.fillWidth: true
        provider: provider
        refusals: view.refusals
        spacingBetween: view.spacingBetween
    }
}
