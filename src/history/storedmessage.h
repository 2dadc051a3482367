#pragma once

#include "grounding.h"
#include "toolcall.h"
#include "toolresult.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// One message of a chat as stored in its file.
struct StoredMessage {
    enum class Role { User, Assistant, System };

    QUuid id;
    Role role = Role::User;
    QString content;
    QDateTime timestamp;
    QStringList attachmentNames;  // files in the attachments folder that belong to a question
    QList<ToolCall> toolCalls;
    QList<ToolResult> toolResults;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    std::optional<QString> model;  // the model that produced an answer
    QStringList kbSources;
    std::optional<Grounding> grounding;
    std::optional<QStringList> followUpSuggestions;  // none differs from an empty list
    std::optional<QString> contextText;
    bool stopped = false;  // an answer the user stopped: the text streamed until then

    // A message with a fresh id, stamped now.
    static StoredMessage make(Role role, const QString &content);
    static std::optional<StoredMessage> fromJson(const QJsonValue &value);

    static QString roleRawValue(Role role);
    static std::optional<Role> roleFromRawValue(const QString &text);
};

QJsonObject toJson(const StoredMessage &message);
