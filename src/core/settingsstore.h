#pragma once

#include "aibackend.h"
#include "aiservice.h"
#include "connectorplatform.h"
#include "modelsettings.h"
#include "serviceconfiguration.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class ModelCatalogue;
class PricingStore;
class UserDefaults;

// Every user setting and credential. Plain values live in the user defaults under the setting's
// own name, credentials in the keyring under the same name, the login switch in the autostart
// entry. Each assignment stores its value before it returns (also when the value is unchanged),
// then runs its effect; a credential is handed to the keyring, which stores it in the background
// so that a silent keyring never holds up the window (credentialSaveFailed tells of a failure).
// Lives on the GUI thread.
//
// Each backend's key, chosen model and model list are kept by backend, where ProviderSettings
// says; the named properties of each backend forward to apiKey(), model() and availableModels().
//
// The model lists are filled by the store's own ModelCatalogue: at start-up for every hosted key
// that is set, and again on each modelListRefreshRequested. Effects that belong to higher layers
// are signals: the connector schema store listens to connectorRefreshRequested and
// connectorDigestCleared.
class SettingsStore : public QObject, public ModelSettings {
    Q_OBJECT
    Q_PROPERTY(AIBackend selectedBackend READ selectedBackend WRITE setSelectedBackend NOTIFY selectedBackendChanged)
    Q_PROPERTY(QString claudeApiKey READ claudeApiKey WRITE setClaudeApiKey NOTIFY claudeApiKeyChanged)
    Q_PROPERTY(QString claudeModel READ claudeModel WRITE setClaudeModel NOTIFY claudeModelChanged)
    Q_PROPERTY(QStringList claudeAvailableModels READ claudeAvailableModels WRITE setClaudeAvailableModels NOTIFY
                   claudeAvailableModelsChanged)
    Q_PROPERTY(QString openAIApiKey READ openAIApiKey WRITE setOpenAIApiKey NOTIFY openAIApiKeyChanged)
    Q_PROPERTY(QString openAIModel READ openAIModel WRITE setOpenAIModel NOTIFY openAIModelChanged)
    Q_PROPERTY(QStringList openAIAvailableModels READ openAIAvailableModels WRITE setOpenAIAvailableModels NOTIFY
                   openAIAvailableModelsChanged)
    Q_PROPERTY(QString geminiApiKey READ geminiApiKey WRITE setGeminiApiKey NOTIFY geminiApiKeyChanged)
    Q_PROPERTY(QString geminiModel READ geminiModel WRITE setGeminiModel NOTIFY geminiModelChanged)
    Q_PROPERTY(QStringList geminiAvailableModels READ geminiAvailableModels WRITE setGeminiAvailableModels NOTIFY
                   geminiAvailableModelsChanged)
    Q_PROPERTY(QString grokApiKey READ grokApiKey WRITE setGrokApiKey NOTIFY grokApiKeyChanged)
    Q_PROPERTY(QString grokModel READ grokModel WRITE setGrokModel NOTIFY grokModelChanged)
    Q_PROPERTY(QStringList grokAvailableModels READ grokAvailableModels WRITE setGrokAvailableModels NOTIFY
                   grokAvailableModelsChanged)
    Q_PROPERTY(QString groqApiKey READ groqApiKey WRITE setGroqApiKey NOTIFY groqApiKeyChanged)
    Q_PROPERTY(QString groqModel READ groqModel WRITE setGroqModel NOTIFY groqModelChanged)
    Q_PROPERTY(QStringList groqAvailableModels READ groqAvailableModels WRITE setGroqAvailableModels NOTIFY
                   groqAvailableModelsChanged)
    Q_PROPERTY(QString ollamaBaseURL READ ollamaBaseURL WRITE setOllamaBaseURL NOTIFY ollamaBaseURLChanged)
    Q_PROPERTY(QString ollamaModel READ ollamaModel WRITE setOllamaModel NOTIFY ollamaModelChanged)
    Q_PROPERTY(QStringList ollamaAvailableModels READ ollamaAvailableModels WRITE setOllamaAvailableModels NOTIFY
                   ollamaAvailableModelsChanged)
    Q_PROPERTY(QSet<QString> ollamaToolCapableModels READ ollamaToolCapableModels WRITE setOllamaToolCapableModels
                   NOTIFY ollamaToolCapableModelsChanged)
    Q_PROPERTY(
        QString braveSearchApiKey READ braveSearchApiKey WRITE setBraveSearchApiKey NOTIFY braveSearchApiKeyChanged)
    Q_PROPERTY(QString serperApiKey READ serperApiKey WRITE setSerperApiKey NOTIFY serperApiKeyChanged)
    Q_PROPERTY(QString bingSearchApiKey READ bingSearchApiKey WRITE setBingSearchApiKey NOTIFY bingSearchApiKeyChanged)
    Q_PROPERTY(QString firecrawlApiKey READ firecrawlApiKey WRITE setFirecrawlApiKey NOTIFY firecrawlApiKeyChanged)
    Q_PROPERTY(QString companyContext READ companyContext WRITE setCompanyContext NOTIFY companyContextChanged)
    Q_PROPERTY(QString frappeBaseURL READ frappeBaseURL WRITE setFrappeBaseURL NOTIFY frappeBaseURLChanged)
    Q_PROPERTY(QString frappeApiKey READ frappeApiKey WRITE setFrappeApiKey NOTIFY frappeApiKeyChanged)
    Q_PROPERTY(QString frappeApiSecret READ frappeApiSecret WRITE setFrappeApiSecret NOTIFY frappeApiSecretChanged)
    Q_PROPERTY(QString notionApiKey READ notionApiKey WRITE setNotionApiKey NOTIFY notionApiKeyChanged)
    Q_PROPERTY(QString airtableApiKey READ airtableApiKey WRITE setAirtableApiKey NOTIFY airtableApiKeyChanged)
    Q_PROPERTY(QString linearApiKey READ linearApiKey WRITE setLinearApiKey NOTIFY linearApiKeyChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(QString currentModel READ currentModel NOTIFY currentModelChanged)
    Q_PROPERTY(bool hasConfiguredProvider READ hasConfiguredProvider NOTIFY hasConfiguredProviderChanged)

public:
    // The fourteen credentials, in the order they are moved out of the defaults at start-up.
    static const QStringList credentialAccounts;

    // Reads everything from the application's defaults and keyring.
    explicit SettingsStore(QObject *parent = nullptr);
    // The same, with the plain values in `defaults` (which must outlive the store).
    explicit SettingsStore(UserDefaults &defaults, QObject *parent = nullptr);
    ~SettingsStore() override;

    static QString defaultModel(AIBackend backend);  // empty for ollama
    static QStringList builtinAvailableModels(AIBackend backend);  // empty for ollama

    AIBackend selectedBackend() const
    {
        return m_selectedBackend;
    }
    QString claudeApiKey() const
    {
        return apiKey(AIBackend::claude);
    }
    QString claudeModel() const
    {
        return model(AIBackend::claude);
    }
    QStringList claudeAvailableModels() const
    {
        return availableModels(AIBackend::claude);
    }
    QString openAIApiKey() const
    {
        return apiKey(AIBackend::openai);
    }
    QString openAIModel() const
    {
        return model(AIBackend::openai);
    }
    QStringList openAIAvailableModels() const
    {
        return availableModels(AIBackend::openai);
    }
    QString geminiApiKey() const
    {
        return apiKey(AIBackend::gemini);
    }
    QString geminiModel() const
    {
        return model(AIBackend::gemini);
    }
    QStringList geminiAvailableModels() const
    {
        return availableModels(AIBackend::gemini);
    }
    QString grokApiKey() const
    {
        return apiKey(AIBackend::grok);
    }
    QString grokModel() const
    {
        return model(AIBackend::grok);
    }
    QStringList grokAvailableModels() const
    {
        return availableModels(AIBackend::grok);
    }
    QString groqApiKey() const
    {
        return apiKey(AIBackend::groq);
    }
    QString groqModel() const
    {
        return model(AIBackend::groq);
    }
    QStringList groqAvailableModels() const
    {
        return availableModels(AIBackend::groq);
    }
    QString ollamaBaseURL() const override
    {
        return m_ollamaBaseURL;
    }
    QString ollamaModel() const
    {
        return model(AIBackend::ollama);
    }
    QStringList ollamaAvailableModels() const
    {
        return availableModels(AIBackend::ollama);
    }
    QSet<QString> ollamaToolCapableModels() const
    {
        return m_ollamaToolCapableModels;
    }
    QString braveSearchApiKey() const
    {
        return m_braveSearchApiKey;
    }
    QString serperApiKey() const
    {
        return m_serperApiKey;
    }
    QString bingSearchApiKey() const
    {
        return m_bingSearchApiKey;
    }
    QString firecrawlApiKey() const
    {
        return m_firecrawlApiKey;
    }
    QString companyContext() const
    {
        return m_companyContext;
    }
    QString frappeBaseURL() const
    {
        return m_frappeBaseURL;
    }
    QString frappeApiKey() const
    {
        return m_frappeApiKey;
    }
    QString frappeApiSecret() const
    {
        return m_frappeApiSecret;
    }
    QString notionApiKey() const
    {
        return m_notionApiKey;
    }
    QString airtableApiKey() const
    {
        return m_airtableApiKey;
    }
    QString linearApiKey() const
    {
        return m_linearApiKey;
    }
    bool launchAtLogin() const
    {
        return m_launchAtLogin;
    }

    void setSelectedBackend(AIBackend value);
    void setClaudeApiKey(const QString &value)
    {
        setApiKey(AIBackend::claude, value);
    }
    void setClaudeModel(const QString &value)
    {
        setModel(AIBackend::claude, value);
    }
    void setClaudeAvailableModels(const QStringList &value)
    {
        setAvailableModels(AIBackend::claude, value);
    }
    void setOpenAIApiKey(const QString &value)
    {
        setApiKey(AIBackend::openai, value);
    }
    void setOpenAIModel(const QString &value)
    {
        setModel(AIBackend::openai, value);
    }
    void setOpenAIAvailableModels(const QStringList &value)
    {
        setAvailableModels(AIBackend::openai, value);
    }
    void setGeminiApiKey(const QString &value)
    {
        setApiKey(AIBackend::gemini, value);
    }
    void setGeminiModel(const QString &value)
    {
        setModel(AIBackend::gemini, value);
    }
    void setGeminiAvailableModels(const QStringList &value)
    {
        setAvailableModels(AIBackend::gemini, value);
    }
    void setGrokApiKey(const QString &value)
    {
        setApiKey(AIBackend::grok, value);
    }
    void setGrokModel(const QString &value)
    {
        setModel(AIBackend::grok, value);
    }
    void setGrokAvailableModels(const QStringList &value)
    {
        setAvailableModels(AIBackend::grok, value);
    }
    void setGroqApiKey(const QString &value)
    {
        setApiKey(AIBackend::groq, value);
    }
    void setGroqModel(const QString &value)
    {
        setModel(AIBackend::groq, value);
    }
    void setGroqAvailableModels(const QStringList &value)
    {
        setAvailableModels(AIBackend::groq, value);
    }
    void setOllamaBaseURL(const QString &value);
    void setOllamaModel(const QString &value)
    {
        setModel(AIBackend::ollama, value);
    }
    void setOllamaAvailableModels(const QStringList &value)
    {
        setAvailableModels(AIBackend::ollama, value);
    }
    void setOllamaToolCapableModels(const QSet<QString> &value) override;
    void setBraveSearchApiKey(const QString &value);
    void setSerperApiKey(const QString &value);
    void setBingSearchApiKey(const QString &value);
    void setFirecrawlApiKey(const QString &value);
    void setCompanyContext(const QString &value);
    void setFrappeBaseURL(const QString &value);
    void setFrappeApiKey(const QString &value);
    void setFrappeApiSecret(const QString &value);
    void setNotionApiKey(const QString &value);
    void setAirtableApiKey(const QString &value);
    void setLinearApiKey(const QString &value);
    void setLaunchAtLogin(bool value);

    // The key, the chosen model and the model list of one backend; the named properties above
    // forward to these.
    QString apiKey(AIBackend backend) const override;  // empty for ollama
    // Assigning a key to ollama changes nothing.
    void setApiKey(AIBackend backend, const QString &value);
    QString model(AIBackend backend) const override;
    void setModel(AIBackend backend, const QString &value) override;
    QStringList availableModels(AIBackend backend) const;
    void setAvailableModels(AIBackend backend, const QStringList &value) override;

    // The model in use for the selected backend; "ollama" for the local backend with no model.
    QString currentModel() const;
    // Makes `modelId` the chosen model of the backend it belongs to and selects that backend.
    Q_INVOKABLE void selectModel(const QString &modelId);
    // Whether the chosen backend can answer: providerIsConfigured() for this store, the one
    // answer the empty state, the onboarding and the AI page all give.
    bool hasConfiguredProvider() const;
    // What a client for the selected backend is made of now, direct or through the workspace
    // proxy (the local backend never is).
    ServiceConfiguration serviceConfiguration() const;
    // A new client for the selected backend, as the settings and the workspace proxy are now.
    AIServicePtr makeService() const;

    // Brings the Frappe schema digest into line with the three Frappe settings.
    void frappeConfigDidChange();

    // Refill the model lists (see ModelCatalogue); they never fail.
    QCoro::Task<> refreshOllamaModels();
    QCoro::Task<> fetchClaudeModels();
    QCoro::Task<> fetchOpenAIModels();
    QCoro::Task<> fetchGeminiModels();
    QCoro::Task<> fetchGrokModels();
    QCoro::Task<> fetchGroqModels();
    ModelCatalogue &modelCatalogue()
    {
        return *m_catalogue;
    }
    // Where the plain settings live; the connectors read the addresses of their services there.
    const UserDefaults &defaults() const
    {
        return m_defaults;
    }
    UserDefaults &defaults()
    {
        return m_defaults;
    }

Q_SIGNALS:
    void selectedBackendChanged();
    void claudeApiKeyChanged();
    void claudeModelChanged();
    void claudeAvailableModelsChanged();
    void openAIApiKeyChanged();
    void openAIModelChanged();
    void openAIAvailableModelsChanged();
    void geminiApiKeyChanged();
    void geminiModelChanged();
    void geminiAvailableModelsChanged();
    void grokApiKeyChanged();
    void grokModelChanged();
    void grokAvailableModelsChanged();
    void groqApiKeyChanged();
    void groqModelChanged();
    void groqAvailableModelsChanged();
    void ollamaBaseURLChanged();
    void ollamaModelChanged();
    void ollamaAvailableModelsChanged();
    void ollamaToolCapableModelsChanged();
    void braveSearchApiKeyChanged();
    void serperApiKeyChanged();
    void bingSearchApiKeyChanged();
    void firecrawlApiKeyChanged();
    void companyContextChanged();
    void frappeBaseURLChanged();
    void frappeApiKeyChanged();
    void frappeApiSecretChanged();
    void notionApiKeyChanged();
    void airtableApiKeyChanged();
    void linearApiKeyChanged();
    void launchAtLoginChanged();
    void currentModelChanged();
    void hasConfiguredProviderChanged();

    // A non-empty key was assigned to a hosted backend: its model list should be fetched again.
    // Emitted on every such assignment, also when the key did not change.
    void modelListRefreshRequested(AIBackend backend);
    // A connector's credentials were assigned and are all set: its digest should be fetched now.
    void connectorRefreshRequested(ConnectorPlatform platform);
    // A connector's credentials were assigned and one is empty: its digest no longer holds.
    void connectorDigestCleared(ConnectorPlatform platform);
    // The keyring did not store (or delete) a credential; the value lives only in memory until
    // the process ends. `account` is the setting's name.
    void credentialSaveFailed(const QString &account);

private:
    using Signal = void (SettingsStore::*)();

    void load();
    void assignText(QString &field, const QString &value, const QString &key, Signal changed);
    // Stores a credential trimmed of the white space around it.
    void assignCredential(QString &field, const QString &value, const QString &account, Signal changed);
    void assignConnectorToken(QString &field, const QString &value, const QString &account, Signal changed,
                              ConnectorPlatform platform);
    void assignList(QStringList &field, const QStringList &value, Signal changed);
    QString storedText(const QString &key, const QString &fallback) const;
    // Tells when hasConfiguredProvider() has changed since it was last told.
    void noteConfiguration();

    UserDefaults &m_defaults;
    ModelCatalogue *m_catalogue = nullptr;  // a child
    // The price store over this store's defaults: the shared one for the application's own,
    // else one of its own, so that defaults handed in name the feed that is read.
    std::unique_ptr<PricingStore> m_ownPricing;

    // What one backend holds; the table of ProviderSettings says where each value is kept.
    struct Provider {
        QString apiKey;
        QString model;
        QStringList availableModels;
    };

    Provider &provider(AIBackend backend)
    {
        return m_providers[std::size_t(backend)];
    }
    const Provider &provider(AIBackend backend) const
    {
        return m_providers[std::size_t(backend)];
    }

    AIBackend m_selectedBackend = AIBackend::ollama;
    std::array<Provider, 6> m_providers;
    QString m_ollamaBaseURL;
    QSet<QString> m_ollamaToolCapableModels;
    QString m_braveSearchApiKey;
    QString m_serperApiKey;
    QString m_bingSearchApiKey;
    QString m_firecrawlApiKey;
    QString m_companyContext;
    QString m_frappeBaseURL;
    QString m_frappeApiKey;
    QString m_frappeApiSecret;
    QString m_notionApiKey;
    QString m_airtableApiKey;
    QString m_linearApiKey;
    bool m_launchAtLogin = false;
    bool m_configured = false;  // hasConfiguredProvider() as last told
};
