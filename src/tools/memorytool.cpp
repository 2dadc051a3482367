#include "memorytool.h"

#include "toolarguments.h"

QString saveMemoryTool(const QString &inputJSON, const MemoryAdder &addMemory)
{
    if (!addMemory)
        return QStringLiteral("Error: memory store unavailable");
    const QJsonObject arguments = toolArguments(inputJSON);
    const QString content = stringArgument(arguments, QStringLiteral("content")).value_or(QString()).trimmed();
    if (content.isEmpty())
        return QStringLiteral("Error: missing 'content' parameter");

    MemoryCategory category = MemoryCategory::Fact;
    // Lower-cased but not trimmed: " preference" names no category.
    if (const std::optional<QString> named = stringArgument(arguments, QStringLiteral("category")))
        category = MemoryCategories::fromRawValue(named->toLower()).value_or(MemoryCategory::Fact);
    // The store ignores a content it already holds; the answer is the same either way.
    addMemory(content, category);
    return QStringLiteral("Saved to memory: \"") + content + QStringLiteral("\" [")
        + MemoryCategories::rawValue(category) + u']';
}
