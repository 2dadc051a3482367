/*
 * Builds the sections of the model picker from the stored settings. Hosted providers take part
 * when they have a key, and their lists are filtered and shortened; the local server's list is
 * taken unchanged and comes last.
 */
#include "modelgroup.h"

#include "settingsstore.h"

#include <algorithm>

// Matched as substrings anywhere in a lower-cased id, so entries must be lower case to have an
// effect. "gpt-4-0" drops "gpt-4-0613" but leaves "gpt-4o".
const QStringList chatModelExclusions{
    QStringLiteral("gpt-3.5"),         QStringLiteral("gpt-4-0"),
    QStringLiteral("gpt-4-1"),         QStringLiteral("gpt-4-3"),
    QStringLiteral("gpt-4-6"),         QStringLiteral("gpt-4-turbo"),
    QStringLiteral("davinci"),         QStringLiteral("babbage"),
    QStringLiteral("curie"),           QStringLiteral("ada"),
    QStringLiteral("whisper"),         QStringLiteral("tts"),
    QStringLiteral("dall-e"),          QStringLiteral("text-embedding"),
    QStringLiteral("text-moderation"), QStringLiteral("omni-moderation"),
    QStringLiteral("claude-1"),        QStringLiteral("claude-2"),
    QStringLiteral("claude-instant"),  QStringLiteral("gemini-1.0"),
    QStringLiteral("gemini-1.5"),      QStringLiteral("gemini-2.0"),
    QStringLiteral("gemini-2.5"),      QStringLiteral("gemini-pro-vision"),
    QStringLiteral("embedding"),       QStringLiteral("moderation"),
};

QStringList filterChatModels(const QStringList &ids)
{
    constexpr qsizetype limit = 8;
    QStringList kept;
    for (const QString &id : ids) {
        // QString::toLower is the same in every locale.
        const QString lower = id.toLower();
        const bool excluded = std::any_of(chatModelExclusions.cbegin(), chatModelExclusions.cend(),
                                          [&lower](const QString &word) { return lower.contains(word); });
        if (excluded)
            continue;
        kept << id;
        // Counts kept ids, not inspected ones: of twelve ids whose first three are excluded, the
        // next eight are kept and the last is never looked at.
        if (kept.size() == limit)
            break;
    }
    return kept;
}

QList<ModelGroup> modelGroups(const SettingsStore &store)
{
    QList<ModelGroup> groups;
    for (AIBackend backend : allAIBackends()) {
        // Ollama is left to the block below, where having models decides instead of having a key.
        if (backend == AIBackend::ollama || store.apiKey(backend).isEmpty())
            continue;
        groups.append(
            {rawValue(backend), filterChatModels(store.availableModels(backend)), backend, store.model(backend)});
    }
    const QStringList local = store.availableModels(AIBackend::ollama);
    if (!local.isEmpty())
        groups.append({rawValue(AIBackend::ollama), local, AIBackend::ollama, store.model(AIBackend::ollama)});
    return groups;
}
