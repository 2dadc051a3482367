/*
 * Converts tool calls between the model's form, with arguments as JSON text, and the chat record,
 * with arguments as a map; the other fields pass through unchanged in both directions.
 */
#include "storedtoolcall.h"

#include <QJsonDocument>
#include <QJsonObject>

ToolCall storedToolCall(const AIToolCall &call)
{
    ToolCall stored;
    stored.id = call.id;
    stored.name = call.name;
    stored.thinkingSignature = call.thinkingSignature;
    // Text that fails to parse gives a null document, which is no object, so the input stays empty
    // just as it does for a JSON array.
    const QJsonDocument document = QJsonDocument::fromJson(call.inputJSON.toUtf8());
    if (document.isObject()) {
        const QJsonObject object = document.object();
        for (auto member = object.begin(); member != object.end(); ++member)
            stored.input.insert(member.key(), AnyCodable::fromJson(member.value()));
    }
    return stored;
}

AIToolCall replayedToolCall(const ToolCall &call)
{
    AIToolCall replayed;
    replayed.id = call.id;
    replayed.name = call.name;
    replayed.thinkingSignature = call.thinkingSignature;
    replayed.inputJSON = QString::fromUtf8(QJsonDocument(toJson(call.input)).toJson(QJsonDocument::Compact));
    return replayed;
}
