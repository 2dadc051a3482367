#pragma once

#include "aitooldefinition.h"
#include "chatmessage.h"

#include <QJsonObject>
#include <QList>

// The JSON body of one streamGenerateContent call.
namespace GeminiRequestBody {
QJsonObject build(const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools);
// One entry of "functionDeclarations": the schema with upper-case types, without its own type
// and additionalProperties.
QJsonObject functionDeclaration(const AIToolDefinition &tool);
}  // namespace GeminiRequestBody
