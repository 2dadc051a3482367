import QtQuick
import QtQuick.Layouts
import Velnora.Settings
import Velnora.Shell

// The choice of a model source for the first-run setup: the workspace's models when it supplies
// them (switching to an allowed model each time they appear), else the backends and the selected
// one's fields. `flat` spaces every element as one row of the setup's column.
ColumnLayout {
    id: view

    required property SettingsStore settingsStore
    required property WorkspaceProvisioner workspace
    required property CredentialRefusals refusals
    required property LocalModelPulls localModelPulls
    property bool flat: false
    readonly property alias choice: choice

    spacing: flat ? 14 : 10

    AIProviderPicker {
        id: choice

        store: view.settingsStore
        workspace: view.workspace
    }

    ManagedModelPicker {
        objectName: "managedModels"
        visible: choice.suppliesModels
        Layout.fillWidth: true
        choice: choice
        lead: "Models are managed by"
        spacingBetween: view.spacing
        onVisibleChanged: {
            if (visible)
                choice.enforceAllowedModel()
        }
        Component.onCompleted: {
            if (visible)
                choice.enforceAllowedModel()
        }
    }

    BackendPicker {
        visible: !choice.suppliesModels
        Layout.fillWidth: true
        choice: choice
    }
    ProviderFieldsView {
        visible: !choice.suppliesModels
        Layout.fillWidth: true
        choice: choice
        settingsStore: view.settingsStore
        refusals: view.refusals
        localModelPulls: view.localModelPulls
        spacingBetween: view.spacing
    }
}
