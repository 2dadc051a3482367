#pragma once

#include "slashcommand.h"

#include <QSet>

class Labs;
class SettingsStore;

// Which business connectors a question may use: those with credentials, while the connectors
// feature is on. Notion needs only its key, so it has no feature switch. Read afresh on every
// call.
class EnabledConnectors {
public:
    // Both must outlive this.
    EnabledConnectors(const SettingsStore &settings, const Labs &labs);

    bool isFrappeConfigured() const;
    bool isNotionConfigured() const;
    bool isAirtableConfigured() const;
    bool isLinearConfigured() const;
    // The connectors the palette offers commands for.
    QSet<SlashCommand::PlatformHint> platforms() const;

private:
    const SettingsStore &m_settings;
    const Labs &m_labs;
};
