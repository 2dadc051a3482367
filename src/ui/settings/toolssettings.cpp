/*
 * Connects the Tools page to the settings store through a table of editable settings. For each
 * table entry follow() makes a credential that holds the text being typed, and for each connector
 * a card that can commit its fields, test the connection and tell whether it is configured.
 * Changing the store tears all of this down through release(), which commits pending text first,
 * and builds it again. The connection tests read from the store, so typed text counts for them
 * only once committed.
 */
#include "toolssettings.h"

#include "airtableconnector.h"
#include "frappeclient.h"
#include "linearconnector.h"
#include "notionconnector.h"
#include "platformsuggestion.h"

#include <array>
#include <optional>

// One setting the page edits: its name, how the store reads and writes it, and the connector
// whose card it belongs to.
struct ToolsSettings::Field {
    QString setting;
    QString (SettingsStore::*read)() const;
    void (SettingsStore::*write)(const QString &);
    void (SettingsStore::*changed)();
    // Empty for the search and fetch keys, which belong to no card; an empty optional is unequal
    // to each platform, so the card loops pass over them.
    std::optional<ConnectorPlatform> platform;
};

namespace {

using S = SettingsStore;
using P = ConnectorPlatform;

const std::array<ToolsSettings::Field, 10> &fields()
{
    // Built once and kept for the life of the program, because m_fields stores pointers to these
    // entries.
    static const std::array<ToolsSettings::Field, 10> table{{
        {QStringLiteral("braveSearchApiKey"), &S::braveSearchApiKey, &S::setBraveSearchApiKey,
         &S::braveSearchApiKeyChanged, std::nullopt},
        {QStringLiteral("serperApiKey"), &S::serperApiKey, &S::setSerperApiKey, &S::serperApiKeyChanged, std::nullopt},
        {QStringLiteral("bingSearchApiKey"), &S::bingSearchApiKey, &S::setBingSearchApiKey, &S::bingSearchApiKeyChanged,
         std::nullopt},
        {QStringLiteral("firecrawlApiKey"), &S::firecrawlApiKey, &S::setFirecrawlApiKey, &S::firecrawlApiKeyChanged,
         std::nullopt},
        {QStringLiteral("frappeBaseURL"), &S::frappeBaseURL, &S::setFrappeBaseURL, &S::frappeBaseURLChanged, P::frappe},
        {QStringLiteral("frappeApiKey"), &S::frappeApiKey, &S::setFrappeApiKey, &S::frappeApiKeyChanged, P::frappe},
        {QStringLiteral("frappeApiSecret"), &S::frappeApiSecret, &S::setFrappeApiSecret, &S::frappeApiSecretChanged,
         P::frappe},
        {QStringLiteral("notionApiKey"), &S::notionApiKey, &S::setNotionApiKey, &S::notionApiKeyChanged, P::notion},
        {QStringLiteral("airtableApiKey"), &S::airtableApiKey, &S::setAirtableApiKey, &S::airtableApiKeyChanged,
         P::airtable},
        {QStringLiteral("linearApiKey"), &S::linearApiKey, &S::setLinearApiKey, &S::linearApiKeyChanged, P::linear},
    }};
    return table;
}

}  // namespace

ToolsSettings::ToolsSettings(QObject *parent) : QObject(parent) {}

// Runs before QObject deletes its children, so the credentials still exist when release() commits
// them.
ToolsSettings::~ToolsSettings()
{
    // What is still being typed is kept.
    release();
}

void ToolsSettings::setStore(SettingsStore *store)
{
    if (m_store == store)
        return;
    // Replacing the pointer before follow() commits the old fields is harmless to them: each
    // credential writes through the store pointer it captured when made, so pending text goes to
    // the store it was typed for.
    m_store = store;
    follow();
    Q_EMIT storeChanged();
    Q_EMIT frappeTransportWarningChanged();
}

void ToolsSettings::setLabs(Labs *labs)
{
    if (m_labs == labs)
        return;
    // On the first call the connection is still a default one, and disconnecting that does
    // nothing.
    disconnect(m_labsConnection);
    m_labs = labs;
    if (labs)
        m_labsConnection = connect(labs, &Labs::enabledChanged, this, &ToolsSettings::enabledFeaturesChanged);
    Q_EMIT labsChanged();
    Q_EMIT enabledFeaturesChanged();
}

bool ToolsSettings::connectorsEnabled() const
{
    // Without a Labs object the section counts as switched off.
    return m_labs && m_labs->isEnabled(Labs::Feature::connectors);
}

bool ToolsSettings::customToolsEnabled() const
{
    return m_labs && m_labs->isEnabled(Labs::Feature::customTools);
}

void ToolsSettings::release()
{
    // The store's signals are cut first, so the writes made by the commits below do not call back
    // into credentials and cards that are being taken down.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    for (const auto &[field, credential] : std::as_const(m_fields)) {
        // The commit must come before the delete, or text still waiting to be stored would be
        // lost.
        credential->commit();
        delete credential;
    }
    m_fields.clear();
    qDeleteAll(m_cards);
    m_cards.clear();
}

void ToolsSettings::follow()
{
    // Clears the previous set first, so a change of store leaves no doubled fields or cards, and a
    // null store leaves none at all.
    release();
    if (!m_store)
        return;
    // The lambdas below keep this weak pointer. When the store is gone, reads give an empty
    // string, writes do nothing and the cards count as not configured.
    const QPointer<SettingsStore> store = m_store;
    for (const Field &field : fields()) {
        auto *credential
            = new DeferredCredential([store, read = field.read] { return store ? (*store.*read)() : QString(); },
                                     [store, write = field.write](const QString &value) {
                                         if (store)
                                             (*store.*write)(value);
                                     },
                                     this);
        // A change made elsewhere in the store reaches the field through this connection.
        m_connections << connect(store, field.changed, credential, &DeferredCredential::storedValueChanged);
        m_fields.append({&field, credential});
    }
    // This lookup works only after the loop above has filled m_fields. The connection is not
    // recorded, since it ends when release() deletes the credential.
    connect(field(QStringLiteral("frappeBaseURL")), &DeferredCredential::textChanged, this,
            &ToolsSettings::frappeTransportWarningChanged);

    using Probe = QCoro::Task<ConnectionTestResult> (ToolsSettings::*)() const;
    const std::array<Probe, 4> probes{&ToolsSettings::testFrappe, &ToolsSettings::testNotion,
                                      &ToolsSettings::testAirtable, &ToolsSettings::testLinear};
    const std::array<std::function<bool()>, 4> configured{
        [store] { return store && FrappeClient::fromSettings(*store).isConfigured(); },
        [store] { return store && !store->notionApiKey().isEmpty(); },
        [store] { return store && !store->airtableApiKey().isEmpty(); },
        [store] { return store && !store->linearApiKey().isEmpty(); },
    };
    for (const ConnectorPlatform platform : {P::frappe, P::notion, P::airtable, P::linear}) {
        // The platform's numeric value picks the entry in both arrays. The arrays and this loop
        // must keep the order of ConnectorPlatform, because frappe(), notion(), airtable() and
        // linear() fetch the cards by positions 0 to 3.
        const auto index = std::size_t(platform);
        ConnectorCard::Behaviour behaviour{
            [this, platform] { commitFieldsOf(platform); },
            [this, probe = probes[index]] { return (this->*probe)(); },
            configured[index],
        };
        auto *card = new ConnectorCard(PlatformSuggestion::of(platform).prompts, std::move(behaviour), this);
        for (const Field &field : fields()) {
            // A card listens to each of its own settings: the Frappe card gets three connections,
            // for the address, the key and the secret, and the Notion card one.
            if (field.platform == platform)
                m_connections << connect(store, field.changed, card, &ConnectorCard::configurationChanged);
        }
        m_cards.append(card);
    }
}

void ToolsSettings::commitFieldsOf(ConnectorPlatform platform) const
{
    // Fields of other connectors and the search keys keep their pending text.
    for (const auto &[field, credential] : m_fields) {
        if (field->platform == platform)
            credential->commit();
    }
}

DeferredCredential *ToolsSettings::field(const QString &setting) const
{
    for (const auto &[field, credential] : m_fields) {
        if (field->setting == setting)
            return credential;
    }
    return nullptr;
}

QString ToolsSettings::frappeTransportWarning() const
{
    const DeferredCredential *address = field(QStringLiteral("frappeBaseURL"));
    // Uses the text in the field instead of the stored address, so the warning follows the typing
    // before anything is saved.
    return address ? FrappeClient::transportWarning(address->text()).value_or(QString()) : QString();
}

QCoro::Task<ConnectionTestResult> ToolsSettings::testFrappe() const
{
    // A store must be set before this runs, as for the three tests below.
    return FrappeClient::fromSettings(*m_store).testConnection();
}

QCoro::Task<ConnectionTestResult> ToolsSettings::testNotion() const
{
    return NotionConnector::fromSettings(*m_store).testConnection(m_store->notionApiKey());
}

QCoro::Task<ConnectionTestResult> ToolsSettings::testAirtable() const
{
    return AirtableConnector::fromSettings(*m_store).testConnection(m_store->airtableApiKey());
}

QCoro::Task<ConnectionTestResult> ToolsSettings::testLinear() const
{
    return LinearConnector::fromSettings(*m_store).testConnection(m_store->linearApiKey());
}
