#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The output of one tool call, as stored in a chat file.
struct ToolResult {
    QString toolCallId;  // the id of the call it answers
    QString output;
    bool isError = false;

    static std::optional<ToolResult> fromJson(const QJsonValue &value);
};

QJsonObject toJson(const ToolResult &result);
