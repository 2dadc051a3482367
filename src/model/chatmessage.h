#pragma once

#include "fileattachment.h"

#include <QList>
#include <QString>
#include <optional>

// One tool call that a model asked for.
struct AIToolCall {
    QString id;
    QString name;
    QString inputJSON;  // the arguments as the text of one JSON object
    std::optional<QString> thinkingSignature;  // opaque, sent back on replay (Gemini)
};

// A message handed to a model client.
struct ChatMessage {
    enum class Role { User, Assistant, System, Tool };

    Role role = Role::User;
    QString content;
    QList<FileAttachment> imageAttachments;  // user messages only
    std::optional<QString> toolCallId;  // tool messages: the call answered
    std::optional<QList<AIToolCall>> toolCalls;  // assistant messages: the calls made

    static ChatMessage system(const QString &content);
    static ChatMessage user(const QString &content, const QList<FileAttachment> &images = {});
    static ChatMessage assistant(const QString &content, std::optional<QList<AIToolCall>> calls = std::nullopt);
    static ChatMessage tool(const QString &callId, const QString &output);
};

QString roleRawValue(ChatMessage::Role role);
// Fails (nullopt) for any text but the four raw values.
std::optional<ChatMessage::Role> roleFromRawValue(const QString &text);
