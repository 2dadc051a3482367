import QtQuick
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shell

// The AI page: the model source (the workspace's models, or the backend with its model and key),
// the company context sent with every request, and, for a workspace's administrators, the team's
// AI settings. While the local backend is selected its installed models are listed again.
SettingsPage {
    id: page

    required property SettingsStore settingsStore
    required property WorkspaceProvisioner workspace
    required property CredentialRefusals refusals
    required property LocalModelPulls localModelPulls

    AIProviderPicker {
        id: choice

        store: page.settingsStore
        workspace: page.workspace
    }

    LocalModelsRefresh {
        store: page.settingsStore
        active: providerCard.visible && choice.selectedBackend === Backend.Ollama
    }

    FocusSink {
        parent: page.contentItem
        z: -1
        anchors.fill: parent
        target: page
    }

    SettingsCard {
        objectName: "managedModelsCard"
        visible: choice.suppliesModels
        title: "Model"
        icon: "cpu"

        ManagedModelPicker {
            Layout.fillWidth: true
            choice: choice
        }
    }

    SettingsCard {
        id: providerCard

        objectName: "providerCard"
        visible: !choice.suppliesModels
        title: "AI Provider"
        icon: "sparkles"

        BackendPicker {
            Layout.fillWidth: true
            choice: choice
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: SettingsPalette.divider
        }
        ProviderFieldsView {
            Layout.fillWidth: true
            choice: choice
            settingsStore: page.settingsStore
            refusals: page.refusals
            localModelPulls: page.localModelPulls
        }
    }

    SettingsCard {
        title: "Company context"
        icon: "building-2"
        subtitle: "Always sent to the AI — your policies, tone, and escalation rules."

        CompanyContextEditor {
            Layout.fillWidth: true
            settingsStore: page.settingsStore
            onEscaped: page.forceActiveFocus()
        }
    }

    SettingsCard {
        objectName: "teamAdminCard"
        visible: page.workspace.isAdmin
        title: "Team AI (Admin)"
        icon: "user-cog"

        TeamAdminView {
            Layout.fillWidth: true
            settingsStore: page.settingsStore
            workspace: page.workspace
        }
    }
}
