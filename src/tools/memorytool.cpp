#include "memorytool.h"

#include "toolarguments.h"

const QStringList &memoryCategoryRawValues()
{
    static const QStringList values = {QStringLiteral("preference"), QStringLiteral("fact"),
                                       QStringLiteral("instruction"), QStringLiteral("context")};
    return values;
}

QString saveMemoryTool(const QString &inputJSON, const MemoryAdder &addMemory)
{
    if (!addMemory)
        return QStringLiteral("Error: memory store unavailable");
    const QJsonObject arguments = toolArguments(inputJSON);
    const QString content = stringArgument(arguments, QStringLiteral("content")).value_or(QString()).trimmed();
    if (content.isEmpty())
        return QStringLiteral("Error: missing 'content' parameter");

    QString category = QStringLiteral("fact");
    // Lower-cased but not trimmed: " preference" names no category.
    if (const std::optional<QString> named = stringArgument(arguments, QStringLiteral("category"))) {
        const QString lower = named->toLower();
        if (memoryCategoryRawValues().contains(lower))
            category = lower;
    }
    // The store ignores a content it already holds; the answer is the same either way.
    addMemory(content, category);
    return QStringLiteral("Saved to memory: \"") + content + QStringLiteral("\" [") + category + u']';
}
