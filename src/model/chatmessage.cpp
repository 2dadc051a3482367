/*
 * Builds chat messages with only the fields their role uses, and maps roles to and from their text
 * names. The factories fill ChatMessage by position, so they depend on the order in which the
 * header declares its fields.
 */
#include "chatmessage.h"

ChatMessage ChatMessage::system(const QString &content)
{
    return {Role::System, content, {}, std::nullopt, std::nullopt};
}

ChatMessage ChatMessage::user(const QString &content, const QList<FileAttachment> &images)
{
    return {Role::User, content, images, std::nullopt, std::nullopt};
}

ChatMessage ChatMessage::assistant(const QString &content, std::optional<QList<AIToolCall>> calls)
{
    return {Role::Assistant, content, {}, std::nullopt, std::move(calls)};
}

ChatMessage ChatMessage::tool(const QString &callId, const QString &output)
{
    return {Role::Tool, output, {}, callId, std::nullopt};
}

QString roleRawValue(ChatMessage::Role role)
{
    switch (role) {
    case ChatMessage::Role::User:
        return QStringLiteral("user");
    case ChatMessage::Role::Assistant:
        return QStringLiteral("assistant");
    case ChatMessage::Role::System:
        return QStringLiteral("system");
    case ChatMessage::Role::Tool:
        return QStringLiteral("tool");
    }
    return {};
}

std::optional<ChatMessage::Role> roleFromRawValue(const QString &text)
{
    // Searching through roleRawValue keeps both directions in step. The match is exact, so "User"
    // gives nullopt, and a new role has to join this list to be recognised.
    for (auto role :
         {ChatMessage::Role::User, ChatMessage::Role::Assistant, ChatMessage::Role::System, ChatMessage::Role::Tool}) {
        if (roleRawValue(role) == text)
            return role;
    }
    return std::nullopt;
}
