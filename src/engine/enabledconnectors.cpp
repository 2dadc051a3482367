/*
 * Answers which business connectors are usable by combining the credentials in the settings with
 * the connectors switch of the labs. The four checks keep no state of their own, and the platform
 * set is built by calling them, so a changed rule for one connector reaches the set without a
 * second edit.
 */
#include "enabledconnectors.h"

#include "labs.h"
#include "settingsstore.h"

EnabledConnectors::EnabledConnectors(const SettingsStore &settings, const Labs &labs)
    : m_settings(settings), m_labs(labs)
{}

bool EnabledConnectors::isFrappeConfigured() const
{
    // All three values are needed: a base URL and a key with an empty secret count as not
    // configured.
    return m_labs.isEnabled(Labs::Feature::connectors) && !m_settings.frappeBaseURL().isEmpty()
        && !m_settings.frappeApiKey().isEmpty() && !m_settings.frappeApiSecret().isEmpty();
}

bool EnabledConnectors::isNotionConfigured() const
{
    return !m_settings.notionApiKey().isEmpty();
}

bool EnabledConnectors::isAirtableConfigured() const
{
    return m_labs.isEnabled(Labs::Feature::connectors) && !m_settings.airtableApiKey().isEmpty();
}

bool EnabledConnectors::isLinearConfigured() const
{
    return m_labs.isEnabled(Labs::Feature::connectors) && !m_settings.linearApiKey().isEmpty();
}

QSet<SlashCommand::PlatformHint> EnabledConnectors::platforms() const
{
    QSet<SlashCommand::PlatformHint> platforms;
    if (isFrappeConfigured())
        platforms.insert(SlashCommand::PlatformHint::frappe);
    if (isNotionConfigured())
        platforms.insert(SlashCommand::PlatformHint::notion);
    if (isAirtableConfigured())
        platforms.insert(SlashCommand::PlatformHint::airtable);
    if (isLinearConfigured())
        platforms.insert(SlashCommand::PlatformHint::linear);
    return platforms;
}
