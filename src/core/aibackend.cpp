/*
 * Maps the backends to their stored text and back, and picks a hosted backend from a model id. The
 * reverse lookup has no table of its own: it walks the backend list and compares each one's text,
 * so a new enumerator needs an entry in both the switch and the list to be found.
 */
#include "aibackend.h"

QString rawValue(AIBackend backend)
{
    switch (backend) {
    case AIBackend::ollama:
        return QStringLiteral("Ollama");
    case AIBackend::claude:
        return QStringLiteral("Claude");
    case AIBackend::openai:
        return QStringLiteral("OpenAI");
    case AIBackend::gemini:
        return QStringLiteral("Gemini");
    case AIBackend::grok:
        return QStringLiteral("Grok");
    case AIBackend::groq:
        return QStringLiteral("Groq");
    }
    // Reached only by a value outside the enumerators, which gets a null string.
    return {};
}

std::optional<AIBackend> aiBackendFromRawValue(const QString &text)
{
    for (AIBackend backend : allAIBackends()) {
        if (rawValue(backend) == text)
            return backend;
    }
    return std::nullopt;
}

const QList<AIBackend> &allAIBackends()
{
    static const QList<AIBackend> all{AIBackend::ollama, AIBackend::claude, AIBackend::openai,
                                      AIBackend::gemini, AIBackend::grok,   AIBackend::groq};
    return all;
}

AIBackend backendForModel(const QString &modelId)
{
    // Lower-casing first lets "GPT-4o" match "gpt". The match is on the start of the id, so
    // "openai/gpt-oss-20b" meets none of the prefixes and ends at groq.
    const QString id = modelId.toLower();
    const auto startsWithAny = [&id](std::initializer_list<const char *> prefixes) {
        for (const char *prefix : prefixes) {
            if (id.startsWith(QLatin1String(prefix)))
                return true;
        }
        return false;
    };
    if (id.startsWith(QLatin1String("claude")))
        return AIBackend::claude;
    if (startsWithAny({"gpt", "o1", "o3", "o4", "chatgpt"}))
        return AIBackend::openai;
    if (id.startsWith(QLatin1String("gemini")))
        return AIBackend::gemini;
    if (id.startsWith(QLatin1String("grok")))
        return AIBackend::grok;
    return AIBackend::groq;
}
