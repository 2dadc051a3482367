// What the slash-command palette asks of the view model.

#include "commandbarviewmodel.h"

#include "settingsstore.h"

// A platform is listed only when its connector is set up, so the set may be empty. Frappe,
// Airtable and Linear each have their own check, while for Notion a non-empty API key is enough.
QSet<SlashCommand::PlatformHint> CommandBarViewModel::enabledPlatforms() const
{
    QSet<SlashCommand::PlatformHint> platforms;
    if (isFrappeConfigured())
        platforms.insert(SlashCommand::PlatformHint::frappe);
    if (!m_settingsStore.notionApiKey().isEmpty())
        platforms.insert(SlashCommand::PlatformHint::notion);
    if (isAirtableConfigured())
        platforms.insert(SlashCommand::PlatformHint::airtable);
    if (isLinearConfigured())
        platforms.insert(SlashCommand::PlatformHint::linear);
    return platforms;
}
