/*
 * Builds the key that a tool's result is kept under and looks results up by it; nullopt means
 * never stored, so an empty result still counts as an answer.
 */
#include "toolresultcache.h"

QString ToolResultCache::signature(const AIToolCall &call)
{
    // The text is compared as it stands: {"a":1} and {"a": 1} give two signatures, and both calls
    // run.
    return call.name + QLatin1Char('|') + call.inputJSON;
}

QString ToolResultCache::repeatedPrefix()
{
    return QStringLiteral("[Already retrieved \u2014 same result as before]\n");
}

std::optional<QString> ToolResultCache::result(const QString &signature) const
{
    const auto found = m_results.constFind(signature);
    if (found == m_results.constEnd())
        return std::nullopt;
    return *found;
}
