#pragma once

#include "aibackend.h"

#include <QString>
#include <QStringList>

class SettingsStore;

// What the settings keep of each backend, and where: one row per backend, looked up by it.
struct ProviderSettings {
    using Signal = void (SettingsStore::*)();

    QString keyAccount;  // the keyring account of its key; empty for ollama, which has none
    QString modelKey;  // the defaults key of its chosen model
    QString defaultModel;  // chosen until the user picks one; empty for ollama
    QStringList builtinModels;  // offered until a list is fetched; empty for ollama
    // The store's change signals of the three values; no key signal for ollama.
    Signal keyChanged = nullptr;
    Signal modelChanged = nullptr;
    Signal availableModelsChanged = nullptr;

    static const ProviderSettings &of(AIBackend backend);
};
