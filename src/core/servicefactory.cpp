/*
 * Chooses the concrete client class from the configured backend and hands it back behind the
 * common pointer type.
 */
#include "servicefactory.h"

#include "claudeservice.h"
#include "geminiservice.h"
#include "ollamaservice.h"
#include "openaicompatibleservice.h"

AIServicePtr makeService(const ServiceConfiguration &c)
{
    switch (c.backend) {
    case AIBackend::claude:
        return std::make_shared<ClaudeService>(c.apiKey, c.model, c.model, c.proxy);
    case AIBackend::gemini:
        return std::make_shared<GeminiService>(c.apiKey, c.model, c.model, c.proxy);
    case AIBackend::openai:
    case AIBackend::grok:
    case AIBackend::groq:
        return std::make_shared<OpenAICompatibleService>(c.apiKey, c.baseURL, c.model, c.model, ProviderTimeouts{},
                                                         c.keyName);
    // Leaves the switch so that the return below serves ollama and also a value outside the listed
    // cases.
    case AIBackend::ollama:
        break;
    }
    return std::make_shared<OllamaService>(c.baseURL, c.model, c.model);
}
