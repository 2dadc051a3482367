#pragma once

class SettingsStore;
class WorkspaceProvisioner;

// Whether a usable model source is set up: the workspace supplies the models, or the selected
// backend has what it needs (a hosted backend its key, the local backend an installed model). A
// key is trimmed when saved, so one of blanks never counts.
bool providerIsConfigured(const SettingsStore &store);
bool providerIsConfigured(const SettingsStore &store, const WorkspaceProvisioner &workspace);
