#pragma once

#include "aibackend.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The model backends as the settings views name them: Backend.Ollama, Backend.Claude and so on,
// in the order of AIBackend, whose values they are.
namespace ProviderBackends {
Q_NAMESPACE
QML_NAMED_ELEMENT(Backend)

enum class Backend { Ollama, Claude, OpenAI, Gemini, Grok, Groq };
Q_ENUM_NS(Backend)
}  // namespace ProviderBackends

using ProviderBackend = ProviderBackends::Backend;

static_assert(int(ProviderBackend::Ollama) == int(AIBackend::ollama)
              && int(ProviderBackend::Claude) == int(AIBackend::claude)
              && int(ProviderBackend::OpenAI) == int(AIBackend::openai)
              && int(ProviderBackend::Gemini) == int(AIBackend::gemini)
              && int(ProviderBackend::Grok) == int(AIBackend::grok)
              && int(ProviderBackend::Groq) == int(AIBackend::groq));
