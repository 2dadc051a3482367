/*
 * Maps a configuration's backend to the client object that answers for it. Claude and the
 * OpenAI-compatible backends get a client built from the key, model and address. The others fall
 * through to a service whose stream fails at once with an explaining error, so a caller can stream
 * from the result in the same way whatever the backend.
 */
#include "providerservicefactory.h"

#include "claudeservice.h"
#include "openaicompatibleservice.h"
#include "streamerror.h"

namespace {

class MissingClientError : public StreamError
{
public:
    explicit MissingClientError(AIBackend backend) : m_backend(backend) {}
    QString errorDescription() const override
    {
        return QStringLiteral("%1 cannot answer yet in this version of Velnora. Choose another backend in Settings.")
            .arg(rawValue(m_backend));
    }

private:
    AIBackend m_backend;
};

class MissingClientService : public AIService
{
public:
    MissingClientService(AIBackend backend, QString model) : m_backend(backend), m_model(std::move(model)) {}

    QString modelName() const override { return m_model; }
    EventStream stream(const QList<ChatMessage> &, const QList<AIToolDefinition> &) override
    {
        // The channel is failed before its receiver is handed out, with no event sent and the
        // messages and tools ignored.
        auto [sender, receiver] = channel::make<AIServiceEvent>();
        sender.fail(MissingClientError(m_backend));
        // receiver is a structured binding, which a return statement does not move by itself,
        // hence the std::move.
        return std::move(receiver);
    }

private:
    AIBackend m_backend;
    QString m_model;
};

}  // namespace

AIServicePtr makeProviderService(const ServiceConfiguration &configuration)
{
    const ServiceConfiguration &c = configuration;
    switch (c.backend) {
    case AIBackend::claude:
        // An empty address is left out of the call rather than passed on as an empty one.
        if (c.baseURL.isEmpty())
            return std::make_shared<ClaudeService>(c.apiKey, c.model, c.model, c.proxy);
        return std::make_shared<ClaudeService>(c.apiKey, c.model, c.model, c.proxy, c.baseURL);
    case AIBackend::openai:
    case AIBackend::grok:
    case AIBackend::groq:
        return std::make_shared<OpenAICompatibleService>(c.apiKey, c.baseURL, c.model, c.model);
    case AIBackend::gemini:
    case AIBackend::ollama:
        // Leaves the switch for the fallback below, which also catches a value outside the enum.
        break;
    }
    return std::make_shared<MissingClientService>(c.backend, c.model);
}
