/*
 * Holds a fixed table that tells, for each backend, under which names its key and model are
 * stored, which models it starts with and which store signals announce changes. Callers get a
 * reference to one row and use it to treat the backends alike. The table is built on the first
 * call and does not change afterwards, so the reference stays valid until the program exits. The
 * first row has a null key signal, which a caller must test for before connecting to it.
 */
#include "providersettings.h"

#include "settingsstore.h"

#include <array>

const ProviderSettings &ProviderSettings::of(AIBackend backend)
{
    using S = SettingsStore;
    // In the order of AIBackend.
    static const std::array<ProviderSettings, 6> table{{
        {QString(),
         QStringLiteral("ollamaModel"),
         QString(),
         {},
         nullptr,
         &S::ollamaModelChanged,
         &S::ollamaAvailableModelsChanged},
        {QStringLiteral("claudeApiKey"),
         QStringLiteral("claudeModel"),
         QStringLiteral("claude-sonnet-4-6"),
         {QStringLiteral("claude-sonnet-4-6"), QStringLiteral("claude-opus-4-6"),
          QStringLiteral("claude-haiku-4-5-20251001")},
         &S::claudeApiKeyChanged,
         &S::claudeModelChanged,
         &S::claudeAvailableModelsChanged},
        {QStringLiteral("openAIApiKey"),
         QStringLiteral("openAIModel"),
         QStringLiteral("gpt-5.4"),
         {QStringLiteral("gpt-5.4"), QStringLiteral("gpt-5.4-thinking"), QStringLiteral("gpt-5.4-pro"),
          QStringLiteral("gpt-5.4-mini"), QStringLiteral("gpt-5.4-nano"), QStringLiteral("gpt-4o"),
          QStringLiteral("gpt-4o-mini")},
         &S::openAIApiKeyChanged,
         &S::openAIModelChanged,
         &S::openAIAvailableModelsChanged},
        {QStringLiteral("geminiApiKey"),
         QStringLiteral("geminiModel"),
         QStringLiteral("gemini-3-pro"),
         {QStringLiteral("gemini-3-pro"), QStringLiteral("gemini-3.1-pro"), QStringLiteral("gemini-3-flash")},
         &S::geminiApiKeyChanged,
         &S::geminiModelChanged,
         &S::geminiAvailableModelsChanged},
        {QStringLiteral("grokApiKey"),
         QStringLiteral("grokModel"),
         QStringLiteral("grok-4"),
         {QStringLiteral("grok-4"), QStringLiteral("grok-4-fast"), QStringLiteral("grok-4-fast-reasoning"),
          QStringLiteral("grok-3"), QStringLiteral("grok-code-fast-1")},
         &S::grokApiKeyChanged,
         &S::grokModelChanged,
         &S::grokAvailableModelsChanged},
        {QStringLiteral("groqApiKey"),
         QStringLiteral("groqModel"),
         QStringLiteral("llama-3.3-70b-versatile"),
         {QStringLiteral("llama-3.3-70b-versatile"), QStringLiteral("llama-3.1-8b-instant"),
          QStringLiteral("mixtral-8x7b-32768"), QStringLiteral("gemma2-9b-it")},
         &S::groqApiKeyChanged,
         &S::groqModelChanged,
         &S::groqAvailableModelsChanged},
    }};
    // The enum's numeric value is the index and is not range-checked. A new backend therefore
    // needs a row at its own position and a larger array; raising the size alone would leave a
    // last row of empty strings and null signals.
    return table[std::size_t(backend)];
}
