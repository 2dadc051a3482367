#include "settingsstore.h"

#include "autostartentry.h"
#include "hostedrequest.h"
#include "keychainhelper.h"
#include "modelcatalogue.h"
#include "pricingstore.h"
#include "providerendpoints.h"
#include "servicefactory.h"
#include "userdefaults.h"
#include "workspaceprovisioner.h"

namespace {

const QString kSelectedBackend = QStringLiteral("selectedBackend");

// Published API origins of the OpenAI-style providers.

}  // namespace

const QStringList SettingsStore::credentialAccounts{
    QStringLiteral("claudeApiKey"),   QStringLiteral("openAIApiKey"),     QStringLiteral("geminiApiKey"),
    QStringLiteral("grokApiKey"),     QStringLiteral("groqApiKey"),       QStringLiteral("braveSearchApiKey"),
    QStringLiteral("serperApiKey"),   QStringLiteral("bingSearchApiKey"), QStringLiteral("firecrawlApiKey"),
    QStringLiteral("frappeApiKey"),   QStringLiteral("frappeApiSecret"),  QStringLiteral("notionApiKey"),
    QStringLiteral("airtableApiKey"), QStringLiteral("linearApiKey"),
};

SettingsStore::SettingsStore(QObject *parent) : SettingsStore(UserDefaults::standard(), parent) {}

SettingsStore::SettingsStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_catalogue(new ModelCatalogue(*this, defaults, this))
{
    m_claudeAvailableModels = builtinAvailableModels(AIBackend::claude);
    m_openAIAvailableModels = builtinAvailableModels(AIBackend::openai);
    m_geminiAvailableModels = builtinAvailableModels(AIBackend::gemini);
    m_grokAvailableModels = builtinAvailableModels(AIBackend::grok);
    m_groqAvailableModels = builtinAvailableModels(AIBackend::groq);

    for (const QString &account : credentialAccounts)
        KeychainHelper::migrateFromDefaults(account, account, m_defaults);
    load();
    m_launchAtLogin = AutostartEntry::isEnabled();

    // The start-up model-list fetches follow the keys loaded above.
    m_catalogue->fetchConfiguredLists();
    connect(this, &SettingsStore::modelListRefreshRequested, m_catalogue,
            [this](AIBackend backend) { m_catalogue->fetchModels(backend); });
    PricingStore::shared().refreshIfNeeded();
}

QString SettingsStore::defaultModel(AIBackend backend)
{
    switch (backend) {
    case AIBackend::claude:
        return QStringLiteral("claude-sonnet-4-6");
    case AIBackend::openai:
        return QStringLiteral("gpt-5.4");
    case AIBackend::gemini:
        return QStringLiteral("gemini-3-pro");
    case AIBackend::grok:
        return QStringLiteral("grok-4");
    case AIBackend::groq:
        return QStringLiteral("llama-3.3-70b-versatile");
    case AIBackend::ollama:
        break;
    }
    return {};
}

QStringList SettingsStore::builtinAvailableModels(AIBackend backend)
{
    switch (backend) {
    case AIBackend::claude:
        return {QStringLiteral("claude-sonnet-4-6"), QStringLiteral("claude-opus-4-6"),
                QStringLiteral("claude-haiku-4-5-20251001")};
    case AIBackend::openai:
        return {QStringLiteral("gpt-5.4"),      QStringLiteral("gpt-5.4-thinking"), QStringLiteral("gpt-5.4-pro"),
                QStringLiteral("gpt-5.4-mini"), QStringLiteral("gpt-5.4-nano"),     QStringLiteral("gpt-4o"),
                QStringLiteral("gpt-4o-mini")};
    case AIBackend::gemini:
        return {QStringLiteral("gemini-3-pro"), QStringLiteral("gemini-3.1-pro"), QStringLiteral("gemini-3-flash")};
    case AIBackend::grok:
        return {QStringLiteral("grok-4"), QStringLiteral("grok-4-fast"), QStringLiteral("grok-4-fast-reasoning"),
                QStringLiteral("grok-3"), QStringLiteral("grok-code-fast-1")};
    case AIBackend::groq:
        return {QStringLiteral("llama-3.3-70b-versatile"), QStringLiteral("llama-3.1-8b-instant"),
                QStringLiteral("mixtral-8x7b-32768"), QStringLiteral("gemma2-9b-it")};
    case AIBackend::ollama:
        break;
    }
    return {};
}

QString SettingsStore::storedText(const QString &key, const QString &fallback) const
{
    return m_defaults.string(key).value_or(fallback);
}

void SettingsStore::load()
{
    m_selectedBackend = aiBackendFromRawValue(storedText(kSelectedBackend, QString())).value_or(AIBackend::ollama);
    m_claudeApiKey = KeychainHelper::load(QStringLiteral("claudeApiKey"));
    m_claudeModel = storedText(QStringLiteral("claudeModel"), defaultModel(AIBackend::claude));
    m_openAIApiKey = KeychainHelper::load(QStringLiteral("openAIApiKey"));
    m_openAIModel = storedText(QStringLiteral("openAIModel"), defaultModel(AIBackend::openai));
    m_geminiApiKey = KeychainHelper::load(QStringLiteral("geminiApiKey"));
    m_geminiModel = storedText(QStringLiteral("geminiModel"), defaultModel(AIBackend::gemini));
    m_grokApiKey = KeychainHelper::load(QStringLiteral("grokApiKey"));
    m_grokModel = storedText(QStringLiteral("grokModel"), defaultModel(AIBackend::grok));
    m_groqApiKey = KeychainHelper::load(QStringLiteral("groqApiKey"));
    m_groqModel = storedText(QStringLiteral("groqModel"), defaultModel(AIBackend::groq));
    m_ollamaBaseURL = storedText(QStringLiteral("ollamaBaseURL"), ProviderEndpoints::ollamaDefault);
    m_ollamaModel = storedText(QStringLiteral("ollamaModel"), QString());
    m_braveSearchApiKey = KeychainHelper::load(QStringLiteral("braveSearchApiKey"));
    m_serperApiKey = KeychainHelper::load(QStringLiteral("serperApiKey"));
    m_bingSearchApiKey = KeychainHelper::load(QStringLiteral("bingSearchApiKey"));
    m_firecrawlApiKey = KeychainHelper::load(QStringLiteral("firecrawlApiKey"));
    m_companyContext = storedText(QStringLiteral("companyContext"), QString());
    m_frappeBaseURL = storedText(QStringLiteral("frappeBaseURL"), QString());
    m_frappeApiKey = KeychainHelper::load(QStringLiteral("frappeApiKey"));
    m_frappeApiSecret = KeychainHelper::load(QStringLiteral("frappeApiSecret"));
    m_notionApiKey = KeychainHelper::load(QStringLiteral("notionApiKey"));
    m_airtableApiKey = KeychainHelper::load(QStringLiteral("airtableApiKey"));
    m_linearApiKey = KeychainHelper::load(QStringLiteral("linearApiKey"));
}

// --- how each kind of setting is stored -------------------------------------------------------

void SettingsStore::assignText(QString &field, const QString &value, const QString &key, Signal changed)
{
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
    const bool differs = field != value;
    field = value;
    const bool saved = KeychainHelper::save(value, account);
    if (differs)
        Q_EMIT(this->*changed)();
    if (!saved)
        Q_EMIT credentialSaveFailed(account);
}

void SettingsStore::assignProviderKey(QString &field, const QString &value, const QString &account, Signal changed,
                                      AIBackend backend)
{
    const bool wasConfigured = hasConfiguredProvider();
    assignCredential(field, value, account, changed);
    if (hasConfiguredProvider() != wasConfigured)
        Q_EMIT hasConfiguredProviderChanged();
    if (!field.isEmpty())
        Q_EMIT modelListRefreshRequested(backend);
}

void SettingsStore::assignConnectorToken(QString &field, const QString &value, const QString &account, Signal changed,
                                         ConnectorPlatform platform)
{
    assignCredential(field, value, account, changed);
    if (field.isEmpty())
        Q_EMIT connectorDigestCleared(platform);
    else
        Q_EMIT connectorRefreshRequested(platform);
}

void SettingsStore::assignList(QStringList &field, const QStringList &value, Signal changed)
{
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
    if (differs) {
        Q_EMIT selectedBackendChanged();
        Q_EMIT currentModelChanged();
    }
}

void SettingsStore::setClaudeApiKey(const QString &value)
{
    assignProviderKey(m_claudeApiKey, value, QStringLiteral("claudeApiKey"), &SettingsStore::claudeApiKeyChanged,
                      AIBackend::claude);
}

void SettingsStore::setClaudeModel(const QString &value)
{
    setModel(AIBackend::claude, value);
}

void SettingsStore::setClaudeAvailableModels(const QStringList &value)
{
    assignList(m_claudeAvailableModels, value, &SettingsStore::claudeAvailableModelsChanged);
}

void SettingsStore::setOpenAIApiKey(const QString &value)
{
    assignProviderKey(m_openAIApiKey, value, QStringLiteral("openAIApiKey"), &SettingsStore::openAIApiKeyChanged,
                      AIBackend::openai);
}

void SettingsStore::setOpenAIModel(const QString &value)
{
    setModel(AIBackend::openai, value);
}

void SettingsStore::setOpenAIAvailableModels(const QStringList &value)
{
    assignList(m_openAIAvailableModels, value, &SettingsStore::openAIAvailableModelsChanged);
}

void SettingsStore::setGeminiApiKey(const QString &value)
{
    assignProviderKey(m_geminiApiKey, value, QStringLiteral("geminiApiKey"), &SettingsStore::geminiApiKeyChanged,
                      AIBackend::gemini);
}

void SettingsStore::setGeminiModel(const QString &value)
{
    setModel(AIBackend::gemini, value);
}

void SettingsStore::setGeminiAvailableModels(const QStringList &value)
{
    assignList(m_geminiAvailableModels, value, &SettingsStore::geminiAvailableModelsChanged);
}

void SettingsStore::setGrokApiKey(const QString &value)
{
    assignProviderKey(m_grokApiKey, value, QStringLiteral("grokApiKey"), &SettingsStore::grokApiKeyChanged,
                      AIBackend::grok);
}

void SettingsStore::setGrokModel(const QString &value)
{
    setModel(AIBackend::grok, value);
}

void SettingsStore::setGrokAvailableModels(const QStringList &value)
{
    assignList(m_grokAvailableModels, value, &SettingsStore::grokAvailableModelsChanged);
}

void SettingsStore::setGroqApiKey(const QString &value)
{
    assignProviderKey(m_groqApiKey, value, QStringLiteral("groqApiKey"), &SettingsStore::groqApiKeyChanged,
                      AIBackend::groq);
}

void SettingsStore::setGroqModel(const QString &value)
{
    setModel(AIBackend::groq, value);
}

void SettingsStore::setGroqAvailableModels(const QStringList &value)
{
    assignList(m_groqAvailableModels, value, &SettingsStore::groqAvailableModelsChanged);
}

void SettingsStore::setOllamaBaseURL(const QString &value)
{
    assignText(m_ollamaBaseURL, value, QStringLiteral("ollamaBaseURL"), &SettingsStore::ollamaBaseURLChanged);
}

void SettingsStore::setOllamaModel(const QString &value)
{
    setModel(AIBackend::ollama, value);
}

void SettingsStore::setOllamaAvailableModels(const QStringList &value)
{
    const bool wasConfigured = hasConfiguredProvider();
    assignList(m_ollamaAvailableModels, value, &SettingsStore::ollamaAvailableModelsChanged);
    if (hasConfiguredProvider() != wasConfigured)
        Q_EMIT hasConfiguredProviderChanged();
}

void SettingsStore::setOllamaToolCapableModels(const QSet<QString> &value)
{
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
    switch (backend) {
    case AIBackend::claude:
        return m_claudeApiKey;
    case AIBackend::openai:
        return m_openAIApiKey;
    case AIBackend::gemini:
        return m_geminiApiKey;
    case AIBackend::grok:
        return m_grokApiKey;
    case AIBackend::groq:
        return m_groqApiKey;
    case AIBackend::ollama:
        break;
    }
    return {};
}

QString SettingsStore::model(AIBackend backend) const
{
    switch (backend) {
    case AIBackend::claude:
        return m_claudeModel;
    case AIBackend::openai:
        return m_openAIModel;
    case AIBackend::gemini:
        return m_geminiModel;
    case AIBackend::grok:
        return m_grokModel;
    case AIBackend::groq:
        return m_groqModel;
    case AIBackend::ollama:
        return m_ollamaModel;
    }
    return {};
}

void SettingsStore::setModel(AIBackend backend, const QString &value)
{
    const QString before = currentModel();
    switch (backend) {
    case AIBackend::claude:
        assignText(m_claudeModel, value, QStringLiteral("claudeModel"), &SettingsStore::claudeModelChanged);
        break;
    case AIBackend::openai:
        assignText(m_openAIModel, value, QStringLiteral("openAIModel"), &SettingsStore::openAIModelChanged);
        break;
    case AIBackend::gemini:
        assignText(m_geminiModel, value, QStringLiteral("geminiModel"), &SettingsStore::geminiModelChanged);
        break;
    case AIBackend::grok:
        assignText(m_grokModel, value, QStringLiteral("grokModel"), &SettingsStore::grokModelChanged);
        break;
    case AIBackend::groq:
        assignText(m_groqModel, value, QStringLiteral("groqModel"), &SettingsStore::groqModelChanged);
        break;
    case AIBackend::ollama:
        assignText(m_ollamaModel, value, QStringLiteral("ollamaModel"), &SettingsStore::ollamaModelChanged);
        break;
    }
    if (currentModel() != before)
        Q_EMIT currentModelChanged();
}

QStringList SettingsStore::availableModels(AIBackend backend) const
{
    switch (backend) {
    case AIBackend::claude:
        return m_claudeAvailableModels;
    case AIBackend::openai:
        return m_openAIAvailableModels;
    case AIBackend::gemini:
        return m_geminiAvailableModels;
    case AIBackend::grok:
        return m_grokAvailableModels;
    case AIBackend::groq:
        return m_groqAvailableModels;
    case AIBackend::ollama:
        return m_ollamaAvailableModels;
    }
    return {};
}

void SettingsStore::setAvailableModels(AIBackend backend, const QStringList &value)
{
    switch (backend) {
    case AIBackend::claude:
        setClaudeAvailableModels(value);
        break;
    case AIBackend::openai:
        setOpenAIAvailableModels(value);
        break;
    case AIBackend::gemini:
        setGeminiAvailableModels(value);
        break;
    case AIBackend::grok:
        setGrokAvailableModels(value);
        break;
    case AIBackend::groq:
        setGroqAvailableModels(value);
        break;
    case AIBackend::ollama:
        setOllamaAvailableModels(value);
        break;
    }
}

QString SettingsStore::currentModel() const
{
    if (m_selectedBackend == AIBackend::ollama && m_ollamaModel.isEmpty())
        return QStringLiteral("ollama");
    return model(m_selectedBackend);
}

void SettingsStore::selectModel(const QString &modelId)
{
    const AIBackend backend = backendForModel(modelId);
    setSelectedBackend(backend);
    setModel(backend, modelId);
}

bool SettingsStore::hasConfiguredProvider() const
{
    for (AIBackend backend :
         {AIBackend::claude, AIBackend::openai, AIBackend::gemini, AIBackend::grok, AIBackend::groq}) {
        if (!apiKey(backend).isEmpty())
            return true;
    }
    return !m_ollamaAvailableModels.isEmpty();
}

// --- model lists ---------------------------------------------------------------------------------

QCoro::Task<> SettingsStore::refreshOllamaModels()
{
    return m_catalogue->refreshOllamaModels();
}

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
    return ::makeService(serviceConfiguration());
}

ServiceConfiguration SettingsStore::serviceConfiguration() const
{
    ServiceConfiguration config;
    config.backend = m_selectedBackend;
    config.model = model(m_selectedBackend);
    if (m_selectedBackend == AIBackend::ollama) {
        config.baseURL = m_ollamaBaseURL;  // the local server is never proxied
        return config;
    }

    const std::optional<ProxyOverride> proxy = WorkspaceProvisioner::shared().proxyOverride();
    config.apiKey = proxy ? proxy->token : apiKey(m_selectedBackend);
    config.keyName = proxy ? HostedRequest::proxyTokenName : rawValue(m_selectedBackend) + QStringLiteral(" API key");
    switch (m_selectedBackend) {
    case AIBackend::claude:
    case AIBackend::gemini:
        config.proxy = proxy;  // these clients append their own proxy paths
        break;
    case AIBackend::openai:
        config.baseURL = proxy ? proxy->baseURL + QStringLiteral("/openai/v1") : ProviderEndpoints::openAI;
        break;
    case AIBackend::grok:
        config.baseURL = proxy ? proxy->baseURL + QStringLiteral("/xai/v1") : ProviderEndpoints::xAI;
        break;
    case AIBackend::groq:
        config.baseURL = proxy ? proxy->baseURL + QStringLiteral("/groq/v1") : ProviderEndpoints::groq;
        break;
    case AIBackend::ollama:
        break;
    }
    return config;
}
