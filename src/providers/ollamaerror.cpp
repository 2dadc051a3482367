/*
 * Builds the four kinds of local-server failure and turns each into the sentence the user reads. A
 * value starts out in one of the factories, which pair a kind with the payload that
 * errorDescription() later puts into its text.
 */
#include "ollamaerror.h"

#include "providerendpoints.h"

OllamaError OllamaError::invalidURL(const QString &baseURL)
{
    return OllamaError(Kind::invalidURL, baseURL);
}

OllamaError OllamaError::serverError(const QString &message)
{
    return OllamaError(Kind::serverError, message);
}

OllamaError OllamaError::toolsUnsupported(const QString &model)
{
    return OllamaError(Kind::toolsUnsupported, model);
}

OllamaError OllamaError::serverUnreachable()
{
    return OllamaError(Kind::serverUnreachable, QString());
}

QString OllamaError::errorDescription() const
{
    switch (m_kind) {
    case Kind::invalidURL:
        // Both values go into one arg() call, which fills the markers in a single pass, so a "%2"
        // typed inside the bad address stays as typed.
        return QStringLiteral("Invalid Ollama URL \"%1\". Open Settings \u2192 AI and enter a valid URL like %2")
            .arg(m_payload, ProviderEndpoints::ollamaDefault);
    case Kind::serverError:
        return QStringLiteral("Ollama error: ") + m_payload;
    case Kind::toolsUnsupported:
        return QStringLiteral("The local model \"%1\" can't use tools, which Velnora needs for connectors "
                              "like ERP, Notion, and Linear. Switch to Claude, OpenAI, or Gemini in "
                              "Settings \u2192 AI, or pull a tool-capable local model like llama3.2 or "
                              "qwen2.5.")
            .arg(m_payload);
    case Kind::serverUnreachable:
        return QStringLiteral("Ollama server not reachable. Make sure Ollama is running.");
    }
    return {};
}
