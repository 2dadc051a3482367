#pragma once

#include "connectorplatform.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class SettingsStore;

// What the schema store needs of one workplace system: its credentials as the settings hold them
// now, and how its digest is fetched with them. One row per platform.
struct ConnectorDigestSource {
    using Fetch = QCoro::Task<std::optional<QString>> (*)(const SettingsStore &);

    QStringList (*credentials)(const SettingsStore &);
    Fetch fetch = nullptr;

    // Every credential is set (as stored, untrimmed).
    bool isConfigured(const SettingsStore &settings) const;

    static const ConnectorDigestSource &of(ConnectorPlatform platform);
};
