#pragma once

#include "aitooldefinition.h"
#include "chatmessage.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

// The JSON body of one Messages API call.
namespace ClaudeRequestBody {
QJsonObject build(const QString &model, const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools);
// The "system" value for a non-empty system text: split at the dynamic-boundary marker into a
// cached fixed block and an uncached per-question block, or the whole text as one string.
QJsonValue system(const QString &systemText);
}  // namespace ClaudeRequestBody
