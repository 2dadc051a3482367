#pragma once

#include <QList>
#include <QString>

#include <optional>

// The model backends, in declaration order. `grok` is xAI; `openai`, `grok` and `groq` share one
// client kind.
enum class AIBackend { ollama, claude, openai, gemini, grok, groq };

// The stored form ("selectedBackend") and the name on screen: "Ollama", "Claude", "OpenAI", ...
QString rawValue(AIBackend backend);
// Exactly the six raw values, case included; nullopt for any other text.
std::optional<AIBackend> aiBackendFromRawValue(const QString &text);
const QList<AIBackend> &allAIBackends();
// The hosted backend a model identifier belongs to, by prefix of the lower-cased id; never
// `ollama` (anything unrecognised lands with `groq`).
AIBackend backendForModel(const QString &modelId);
