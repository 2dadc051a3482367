/*
 * Converts a tool result to and from its JSON object, with the same three keys in both directions.
 */
#include "toolresult.h"

#include "jsonobjectreader.h"

std::optional<ToolResult> ToolResult::fromJson(const QJsonValue &value)
{
    JsonObjectReader reader(value);
    ToolResult result;
    result.toolCallId = reader.string(QStringLiteral("toolCallId"));
    result.output = reader.string(QStringLiteral("output"));
    result.isError = reader.boolean(QStringLiteral("isError"));
    // One check covers the three reads above; a partly filled result is dropped here.
    if (!reader.ok())
        return std::nullopt;
    return result;
}

QJsonObject toJson(const ToolResult &result)
{
    return {
        {QStringLiteral("toolCallId"), result.toolCallId},
        {QStringLiteral("output"), result.output},
        {QStringLiteral("isError"), result.isError},
    };
}
