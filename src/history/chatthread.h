#pragma once

#include "storedmessage.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// One chat, saved as one JSON file named after its id.
struct ChatThread {
    QUuid id;
    QString title = newChatTitle();
    QList<StoredMessage> messages;  // oldest first
    QDateTime createdAt;
    QDateTime updatedAt;  // when a message was last added
    std::optional<QUuid> activeKBId;  // the knowledge base chosen for this chat
    bool isTemporary = false;  // lives in memory only: never written, never read

    static QString newChatTitle()
    {
        return QStringLiteral("New Chat");
    }
    // A fresh "New Chat" with a random id, made now.
    static ChatThread make();

    // Names a "New Chat" after its first question: trimmed, at most 60 characters and "…".
    void autoTitle();

    static std::optional<ChatThread> fromJson(const QJsonValue &value);
    // Reads and decodes a whole file; nullopt when missing, unreadable or not a chat.
    static std::optional<ChatThread> fromBytes(const QByteArray &bytes);
};

QJsonObject toJson(const ChatThread &thread);
