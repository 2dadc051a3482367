/*
 * Answers by checking the workspace first, so stored keys and local models matter only when it
 * supplies none; the shorter overload passes in the shared workspace.
 */
#include "providerisconfigured.h"

#include "settingsstore.h"
#include "workspaceprovisioner.h"

bool providerIsConfigured(const SettingsStore &store)
{
    return providerIsConfigured(store, WorkspaceProvisioner::shared());
}

bool providerIsConfigured(const SettingsStore &store, const WorkspaceProvisioner &workspace)
{
    if (workspace.suppliesModels())
        return true;
    const AIBackend backend = store.selectedBackend();
    if (backend == AIBackend::ollama)
        return !store.ollamaAvailableModels().isEmpty();
    return !store.apiKey(backend).isEmpty();
}
