#pragma once

#include "anycodable.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// One tool call as stored in a chat file.
struct ToolCall {
    QString id;  // the call's identifier from the model
    QString name;
    AnyCodable::Object input;
    std::optional<QString> thinkingSignature;

    static std::optional<ToolCall> fromJson(const QJsonValue &value);
};

QJsonObject toJson(const ToolCall &call);
