/*
 * Maps each workplace platform to two functions over the settings: one lists its credentials, the
 * other starts its digest fetch. Both read the settings when called, so the table itself holds no
 * credential.
 */
#include "connectordigestsource.h"

#include "airtableconnector.h"
#include "frappeclient.h"
#include "linearconnector.h"
#include "notionconnector.h"
#include "settingsstore.h"

#include <array>

namespace {

// A row's position must equal the numeric value of its platform, because of() indexes by it;
// moving a row alone would pair a platform with another service's credentials.
const std::array<ConnectorDigestSource, 4> kSources{{
    // frappe
    {[](const SettingsStore &s) {
         return QStringList{s.frappeBaseURL(), s.frappeApiKey(), s.frappeApiSecret()};
     },
     [](const SettingsStore &s) { return FrappeClient::fromSettings(s).fetchSchemaDigest(); }},
    // notion
    {[](const SettingsStore &s) { return QStringList{s.notionApiKey()}; },
     [](const SettingsStore &s) { return NotionConnector::fromSettings(s).fetchSchemaDigest(s.notionApiKey()); }},
    // airtable
    {[](const SettingsStore &s) { return QStringList{s.airtableApiKey()}; },
     [](const SettingsStore &s) { return AirtableConnector::fromSettings(s).fetchSchemaDigest(s.airtableApiKey()); }},
    // linear
    {[](const SettingsStore &s) { return QStringList{s.linearApiKey()}; },
     [](const SettingsStore &s) { return LinearConnector::fromSettings(s).fetchSchemaDigest(s.linearApiKey()); }},
}};

}  // namespace

bool ConnectorDigestSource::isConfigured(const SettingsStore &settings) const
{
    const QStringList values = credentials(settings);
    // One empty value is enough for false: a Frappe address and key without the secret do not
    // count.
    return std::none_of(values.begin(), values.end(), [](const QString &value) { return value.isEmpty(); });
}

const ConnectorDigestSource &ConnectorDigestSource::of(ConnectorPlatform platform)
{
    return kSources[std::size_t(platform)];
}
