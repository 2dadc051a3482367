#pragma once

#include <QString>

// The published API roots for direct access; paths are appended to them as text.
namespace ProviderEndpoints {
inline const QString anthropic = QStringLiteral("https://api.anthropic.com");
inline const QString openAI = QStringLiteral("https://api.openai.com/v1");
inline const QString xAI = QStringLiteral("https://api.x.ai/v1");
inline const QString groq = QStringLiteral("https://api.groq.com/openai/v1");
inline const QString gemini = QStringLiteral("https://generativelanguage.googleapis.com");
// Where a local model server listens unless the user says otherwise.
inline const QString ollamaDefault = QStringLiteral("http://localhost:11434");
}  // namespace ProviderEndpoints
