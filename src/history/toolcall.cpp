/*
 * Converts a tool call to and from its JSON object, reading the fields through one
 * JsonObjectReader whose state is checked once at the end, so a failed read gives nothing instead
 * of a half-filled call.
 */
#include "toolcall.h"

#include "jsonobjectreader.h"

std::optional<ToolCall> ToolCall::fromJson(const QJsonValue &value)
{
    JsonObjectReader reader(value);
    ToolCall call;
    call.id = reader.string(QStringLiteral("id"));
    call.name = reader.string(QStringLiteral("name"));
    call.input = AnyCodable::fromJson(reader.object(QStringLiteral("input"))).toObject();
    call.thinkingSignature = reader.optionalString(QStringLiteral("thinkingSignature"));
    if (!reader.ok())
        return std::nullopt;
    return call;
}

QJsonObject toJson(const ToolCall &call)
{
    QJsonObject object{
        {QStringLiteral("id"), call.id},
        {QStringLiteral("name"), call.name},
        {QStringLiteral("input"), toJson(call.input)},
    };
    // The key is written only when a signature is set.
    if (call.thinkingSignature)
        object.insert(QStringLiteral("thinkingSignature"), *call.thinkingSignature);
    return object;
}
