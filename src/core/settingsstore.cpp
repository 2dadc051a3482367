/*
 * Holds the settings in memory as the working copy, fills them once in load(), and passes later
 * changes of text, credentials and lists through assign helpers that update the field and emit its
 * signal. Setters add their own follow-up: a connector signal, a request for a model list, or
 * noteConfiguration(), which speaks up only when the answer differs from m_configured.
 * serviceConfiguration() gathers the selected backend's values, or those of the workspace proxy,
 * and makeService() builds a client from them. The constructor depends on its order: migration,
 * then load(), then the first model-list fetches.
 */
#include "settingsstore.h"

#include "autostartentry.h"
#include "hostedrequest.h"
#include "keychainhelper.h"
#include "modelcatalogue.h"
#include "pricingstore.h"
#include "providerendpoints.h"
#include "providerisconfigured.h"
#include "providersettings.h"
#include "servicefactory.h"
#include "userdefaults.h"
#include "workspaceprovisioner.h"

#include <QPointer>

namespace {

// Shared by load() and setSelectedBackend(), so that reading and writing cannot drift to different
// names.
const QString kSelectedBackend = QStringLiteral("selectedBackend");

// The keyring may take its bound to answer: the save goes on in the background and a failure is
// told when it is known. Saves of one account are kept in order, so the last value wins.
QCoro::Task<> saveCredential(QPointer<SettingsStore> store, QString value, QString account)
{
    // The strings are parameters by value because the coroutine outlives the caller's own strings
    // once it suspends here.
    const bool saved = co_await KeychainHelper::saveLater(value, account);
    // The store may be destroyed during the wait; the QPointer then reads null and the signal is
    // skipped.
    if (!saved && store)
        Q_EMIT store->credentialSaveFailed(account);
}

// Earlier versions stored keys as pasted, blanks and line breaks included; none fits a header.
QString loadCredential(const QString &account)
{
    // Only the copy in memory is trimmed; the stored text stays as it is until the setting is
    // assigned again.
    return KeychainHelper::load(account).trimmed();
}

}  // namespace

// Each name serves both as the old key in the defaults and as the keyring account. load() looks
// for credentials in the keyring alone, so one left out of this list would not be picked up from
// the defaults.
const QStringList SettingsStore::credentialAccounts{
    QStringLiteral("claudeApiKey"),   QStringLiteral("openAIApiKey"),     QStringLiteral("geminiApiKey"),
    QStringLiteral("grokApiKey"),     QStringLiteral("groqApiKey"),       QStringLiteral("braveSearchApiKey"),
    QStringLiteral("serperApiKey"),   QStringLiteral("bingSearchApiKey"), QStringLiteral("firecrawlApiKey"),
    QStringLiteral("frappeApiKey"),   QStringLiteral("frappeApiSecret"),  QStringLiteral("notionApiKey"),
    QStringLiteral("airtableApiKey"), QStringLiteral("linearApiKey"),
};

SettingsStore::SettingsStore(QObject *parent) : SettingsStore(UserDefaults::standard(), parent) {}

// The catalogue is created before the provider array and the other fields declared after it exist,
// so its constructor may keep the reference to this store but must not read settings through it.
SettingsStore::SettingsStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_catalogue(new ModelCatalogue(*this, defaults, this))
{
    // Model lists are not stored by this class, so each start begins with the built-in ones and
    // setAvailableModels() replaces them later.
    for (AIBackend backend : allAIBackends())
        provider(backend).availableModels = builtinAvailableModels(backend);

    // Must run before load(), or a key still waiting in the defaults would be read from the
    // keyring as missing.
    for (const QString &account : credentialAccounts)
        KeychainHelper::migrateFromDefaults(account, account, m_defaults);
    load();
    m_launchAtLogin = AutostartEntry::isEnabled();
    // Taken after load(), so that noteConfiguration() compares with the real starting state and
    // does not report a change that never happened.
    m_configured = hasConfiguredProvider();
    // Whether a provider is configured can also change through the workspace, without a setter
    // being called, so the answer is worked out again then.
    connect(&WorkspaceProvisioner::shared(), &WorkspaceProvisioner::suppliesModelsChanged, this,
            &SettingsStore::noteConfiguration);

    // The start-up model-list fetches follow the keys loaded above.
    m_catalogue->fetchConfiguredLists();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being awaited. With the catalogue as context object, the connection ends when the catalogue
    // is destroyed.
    connect(this, &SettingsStore::modelListRefreshRequested, m_catalogue,
            [this](AIBackend backend) { m_catalogue->fetchModels(backend); });
    // The addresses are compared, not the contents: another UserDefaults object gets its own price
    // store even if it holds the same values.
    if (&m_defaults != &UserDefaults::standard())
        m_ownPricing = std::make_unique<PricingStore>(m_defaults);
    (m_ownPricing ? *m_ownPricing : PricingStore::shared()).refreshIfNeeded();
}

// Defined here because the header only declares PricingStore, and unique_ptr needs the complete
// type to delete it.
SettingsStore::~SettingsStore() = default;

QString SettingsStore::defaultModel(AIBackend backend)
{
    return ProviderSettings::of(backend).defaultModel;
}

QStringList SettingsStore::builtinAvailableModels(AIBackend backend)
{
    return ProviderSettings::of(backend).builtinModels;
}

QString SettingsStore::storedText(const QString &key, const QString &fallback) const
{
    // The fallback applies only when the defaults return no value at all; an empty text that they
    // do return is kept.
    return m_defaults.string(key).value_or(fallback);
}

// Writes the fields directly instead of calling the setters, so that start-up neither saves values
// back nor emits change signals.
void SettingsStore::load()
{
    // A stored name that matches no backend falls back to ollama.
    m_selectedBackend = aiBackendFromRawValue(storedText(kSelectedBackend, QString())).value_or(AIBackend::ollama);
    for (AIBackend backend : allAIBackends()) {
        const ProviderSettings &settings = ProviderSettings::of(backend);
        // A backend without a keyring account keeps its empty key, and the keyring is not asked.
        if (!settings.keyAccount.isEmpty())
            provider(backend).apiKey = loadCredential(settings.keyAccount);
        provider(backend).model = storedText(settings.modelKey, settings.defaultModel);
    }
    m_ollamaBaseURL = storedText(QStringLiteral("ollamaBaseURL"), ProviderEndpoints::ollamaDefault);
    m_braveSearchApiKey = loadCredential(QStringLiteral("braveSearchApiKey"));
    m_serperApiKey = loadCredential(QStringLiteral("serperApiKey"));
    m_bingSearchApiKey = loadCredential(QStringLiteral("bingSearchApiKey"));
    m_firecrawlApiKey = loadCredential(QStringLiteral("firecrawlApiKey"));
    m_companyContext = storedText(QStringLiteral("companyContext"), QString());
    m_frappeBaseURL = storedText(QStringLiteral("frappeBaseURL"), QString());
    m_frappeApiKey = loadCredential(QStringLiteral("frappeApiKey"));
    m_frappeApiSecret = loadCredential(QStringLiteral("frappeApiSecret"));
    m_notionApiKey = loadCredential(QStringLiteral("notionApiKey"));
    m_airtableApiKey = loadCredential(QStringLiteral("airtableApiKey"));
    m_linearApiKey = loadCredential(QStringLiteral("linearApiKey"));
}

// --- how each kind of setting is stored -------------------------------------------------------

void SettingsStore::assignText(QString &field, const QString &value, const QString &key, Signal changed)
{
    // Compared before the field is overwritten. The signal goes last, so a slot that reads the
    // getter or the defaults already finds the new value.
    const bool differs = field != value;
    field = value;
    m_defaults.setString(key, value);
    if (differs)
        Q_EMIT(this->*changed)();
}

void SettingsStore::assignCredential(QString &field, const QString &entered, const QString &account, Signal changed)
{
    // A key pasted with a line break or blanks around it would never fit a request header.
    const QString value = entered.trimmed();
    // Compared after trimming: entering " k1 " over a held "k1" gives no signal, though the value
    // is still sent to the keyring.
    const bool differs = field != value;
    field = value;
    // Not awaited, so the setter returns without waiting for the keyring. An empty value takes the
    // same path.
    saveCredential(this, value, account);
    if (differs)
        Q_EMIT(this->*changed)();
}

void SettingsStore::assignConnectorToken(QString &field, const QString &value, const QString &account, Signal changed,
                                         ConnectorPlatform platform)
{
    assignCredential(field, value, account, changed);
    // Tests the field and not the argument, because assignCredential() has trimmed it: a value of
    // blanks alone counts as cleared. One of the two signals is sent on every call, so entering
    // the same token again asks for a fresh digest.
    if (field.isEmpty())
        Q_EMIT connectorDigestCleared(platform);
    else
        Q_EMIT connectorRefreshRequested(platform);
}

void SettingsStore::assignList(QStringList &field, const QStringList &value, Signal changed)
{
    // Lists live in memory only, so an unchanged one leaves nothing to do, unlike in assignText().
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*changed)();
}

// --- the settings, in declaration order ---------------------------------------------------------

void SettingsStore::setSelectedBackend(AIBackend value)
{
    const bool differs = m_selectedBackend != value;
    m_selectedBackend = value;
    m_defaults.setString(kSelectedBackend, rawValue(value));
    // The current model follows the backend, so its signal is sent as well, without checking
    // whether the two model names differ.
    if (differs) {
        Q_EMIT selectedBackendChanged();
        Q_EMIT currentModelChanged();
    }
    noteConfiguration();
}

void SettingsStore::setOllamaBaseURL(const QString &value)
{
    assignText(m_ollamaBaseURL, value, QStringLiteral("ollamaBaseURL"), &SettingsStore::ollamaBaseURLChanged);
}

void SettingsStore::setOllamaToolCapableModels(const QSet<QString> &value)
{
    // Held in memory only; load() does not restore this set, so it is empty until it is assigned.
    if (m_ollamaToolCapableModels == value)
        return;
    m_ollamaToolCapableModels = value;
    Q_EMIT ollamaToolCapableModelsChanged();
}

void SettingsStore::setBraveSearchApiKey(const QString &value)
{
    assignCredential(m_braveSearchApiKey, value, QStringLiteral("braveSearchApiKey"),
                     &SettingsStore::braveSearchApiKeyChanged);
}

void SettingsStore::setSerperApiKey(const QString &value)
{
    assignCredential(m_serperApiKey, value, QStringLiteral("serperApiKey"), &SettingsStore::serperApiKeyChanged);
}

void SettingsStore::setBingSearchApiKey(const QString &value)
{
    assignCredential(m_bingSearchApiKey, value, QStringLiteral("bingSearchApiKey"),
                     &SettingsStore::bingSearchApiKeyChanged);
}

void SettingsStore::setFirecrawlApiKey(const QString &value)
{
    assignCredential(m_firecrawlApiKey, value, QStringLiteral("firecrawlApiKey"),
                     &SettingsStore::firecrawlApiKeyChanged);
}

void SettingsStore::setCompanyContext(const QString &value)
{
    assignText(m_companyContext, value, QStringLiteral("companyContext"), &SettingsStore::companyContextChanged);
}

void SettingsStore::setFrappeBaseURL(const QString &value)
{
    assignText(m_frappeBaseURL, value, QStringLiteral("frappeBaseURL"), &SettingsStore::frappeBaseURLChanged);
    // Runs after the field is updated, since it judges the three fields as they stand. The key and
    // secret setters below do the same.
    frappeConfigDidChange();
}

void SettingsStore::setFrappeApiKey(const QString &value)
{
    assignCredential(m_frappeApiKey, value, QStringLiteral("frappeApiKey"), &SettingsStore::frappeApiKeyChanged);
    frappeConfigDidChange();
}

void SettingsStore::setFrappeApiSecret(const QString &value)
{
    assignCredential(m_frappeApiSecret, value, QStringLiteral("frappeApiSecret"),
                     &SettingsStore::frappeApiSecretChanged);
    frappeConfigDidChange();
}

void SettingsStore::frappeConfigDidChange()
{
    // All three values are needed together. Starting from none, setting the address and then the
    // key sends connectorDigestCleared twice, and setting the secret then sends
    // connectorRefreshRequested.
    if (!m_frappeBaseURL.isEmpty() && !m_frappeApiKey.isEmpty() && !m_frappeApiSecret.isEmpty())
        Q_EMIT connectorRefreshRequested(ConnectorPlatform::frappe);
    else
        Q_EMIT connectorDigestCleared(ConnectorPlatform::frappe);
}

void SettingsStore::setNotionApiKey(const QString &value)
{
    assignConnectorToken(m_notionApiKey, value, QStringLiteral("notionApiKey"), &SettingsStore::notionApiKeyChanged,
                         ConnectorPlatform::notion);
}

void SettingsStore::setAirtableApiKey(const QString &value)
{
    assignConnectorToken(m_airtableApiKey, value, QStringLiteral("airtableApiKey"),
                         &SettingsStore::airtableApiKeyChanged, ConnectorPlatform::airtable);
}

void SettingsStore::setLinearApiKey(const QString &value)
{
    assignConnectorToken(m_linearApiKey, value, QStringLiteral("linearApiKey"), &SettingsStore::linearApiKeyChanged,
                         ConnectorPlatform::linear);
}

void SettingsStore::setLaunchAtLogin(bool value)
{
    // The new value is shown before the entry is written. If the switch was off and turning it on
    // fails, listeners get two signals, reading true and then false, which puts a bound control
    // back. The entry is written even when the value is unchanged.
    const bool differs = m_launchAtLogin != value;
    m_launchAtLogin = value;
    if (differs)
        Q_EMIT launchAtLoginChanged();
    if (AutostartEntry::setEnabled(value))
        return;
    // The entry could not be written or removed: fall back to the opposite of what failed.
    m_launchAtLogin = !value;
    Q_EMIT launchAtLoginChanged();
}

// --- backend selection ---------------------------------------------------------------------------

QString SettingsStore::apiKey(AIBackend backend) const
{
    return provider(backend).apiKey;
}

void SettingsStore::setApiKey(AIBackend backend, const QString &value)
{
    const ProviderSettings &settings = ProviderSettings::of(backend);
    if (settings.keyAccount.isEmpty())
        return;
    assignCredential(provider(backend).apiKey, value, settings.keyAccount, settings.keyChanged);
    noteConfiguration();
    // Looks at the held key, which is already trimmed, so entering only blanks clears the key
    // without asking for a model list.
    if (!provider(backend).apiKey.isEmpty())
        Q_EMIT modelListRefreshRequested(backend);
}

QString SettingsStore::model(AIBackend backend) const
{
    return provider(backend).model;
}

void SettingsStore::setModel(AIBackend backend, const QString &value)
{
    // The effective model is compared before and after, not the argument. Changing a backend that
    // is not selected sends no currentModelChanged, and neither does storing "ollama" for the
    // selected local backend with no model, since the result was "ollama" already.
    const QString before = currentModel();
    const ProviderSettings &settings = ProviderSettings::of(backend);
    assignText(provider(backend).model, value, settings.modelKey, settings.modelChanged);
    if (currentModel() != before)
        Q_EMIT currentModelChanged();
}

QStringList SettingsStore::availableModels(AIBackend backend) const
{
    return provider(backend).availableModels;
}

void SettingsStore::setAvailableModels(AIBackend backend, const QStringList &value)
{
    // Only the local list counts towards a configured provider; the hosted ones have keys.
    assignList(provider(backend).availableModels, value, ProviderSettings::of(backend).availableModelsChanged);
    noteConfiguration();
}

QString SettingsStore::currentModel() const
{
    if (m_selectedBackend == AIBackend::ollama && model(AIBackend::ollama).isEmpty())
        return QStringLiteral("ollama");
    return model(m_selectedBackend);
}

void SettingsStore::selectModel(const QString &modelId)
{
    const AIBackend backend = backendForModel(modelId);
    // The backend goes first, so that setModel() sees the change as one to the current model. If
    // the new backend held model A and B is chosen, currentModelChanged comes twice: listeners
    // read A, then B.
    setSelectedBackend(backend);
    setModel(backend, modelId);
}

bool SettingsStore::hasConfiguredProvider() const
{
    return providerIsConfigured(*this);
}

void SettingsStore::noteConfiguration()
{
    const bool configured = hasConfiguredProvider();
    if (configured == m_configured)
        return;
    // Updated before the signal, so that a slot which leads back here finds the values equal and
    // does not signal again.
    m_configured = configured;
    Q_EMIT hasConfiguredProviderChanged();
}

// --- model lists ---------------------------------------------------------------------------------

QCoro::Task<> SettingsStore::refreshOllamaModels()
{
    return m_catalogue->refreshOllamaModels();
}

// This and the fetches below hand on the catalogue's own task, so awaiting one waits for that
// fetch. They act on the named backend whether or not it is selected.
QCoro::Task<> SettingsStore::fetchClaudeModels()
{
    return m_catalogue->fetchModels(AIBackend::claude);
}

QCoro::Task<> SettingsStore::fetchOpenAIModels()
{
    return m_catalogue->fetchModels(AIBackend::openai);
}

QCoro::Task<> SettingsStore::fetchGeminiModels()
{
    return m_catalogue->fetchModels(AIBackend::gemini);
}

QCoro::Task<> SettingsStore::fetchGrokModels()
{
    return m_catalogue->fetchModels(AIBackend::grok);
}

QCoro::Task<> SettingsStore::fetchGroqModels()
{
    return m_catalogue->fetchModels(AIBackend::groq);
}

AIServicePtr SettingsStore::makeService() const
{
    // The leading :: is needed, as the plain name would find this member, which takes no argument.
    return ::makeService(serviceConfiguration());
}

ServiceConfiguration SettingsStore::serviceConfiguration() const
{
    ServiceConfiguration config;
    config.backend = m_selectedBackend;
    // Uses model() and not currentModel(), so a local backend with no model chosen yields an empty
    // name here.
    config.model = model(m_selectedBackend);
    if (m_selectedBackend == AIBackend::ollama) {
        config.baseURL = m_ollamaBaseURL;  // the local server is never proxied
        return config;
    }

    // Asked anew on each call, so a change in the workspace reaches the next client that is made.
    const std::optional<ProxyOverride> proxy = WorkspaceProvisioner::shared().proxyOverride();
    // The workspace token takes the place of the user's own key whenever there is a proxy, even if
    // a key is set. keyName below follows the same choice, so that it names the credential
    // actually used.
    config.apiKey = proxy ? proxy->token : apiKey(m_selectedBackend);
    config.keyName = proxy ? HostedRequest::proxyTokenName : rawValue(m_selectedBackend) + QStringLiteral(" API key");
    switch (m_selectedBackend) {
    case AIBackend::claude:
    case AIBackend::gemini:
        // baseURL stays unset for these two, and config.proxy stays unset for the three below,
        // whose address already includes the proxy.
        config.proxy = proxy;  // these clients append their own proxy paths
        break;
    case AIBackend::openai:
        // The path is simply appended, so the proxy address must not end in a slash: "P" gives
        // "P/openai/v1", while "P/" would give "P//openai/v1". The same holds for the next two
        // cases.
        config.baseURL = proxy ? proxy->baseURL + QStringLiteral("/openai/v1") : ProviderEndpoints::openAI;
        break;
    case AIBackend::grok:
        config.baseURL = proxy ? proxy->baseURL + QStringLiteral("/xai/v1") : ProviderEndpoints::xAI;
        break;
    case AIBackend::groq:
        config.baseURL = proxy ? proxy->baseURL + QStringLiteral("/groq/v1") : ProviderEndpoints::groq;
        break;
    // Not reached, since ollama returned above; the case keeps the switch complete over the
    // backends.
    case AIBackend::ollama:
        break;
    }
    return config;
}
