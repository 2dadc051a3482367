#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

struct ChatThread;

// One line of the chat index: a saved chat as the lists show it, without opening its file.
struct ThreadIndexEntry {
    QUuid id;
    QString title;
    QDateTime updatedAt;
    qint64 messageCount = 0;
    // Not stored: when an entry dated in the future (a clock set back since) was read. It sorts
    // as that time, so the chat just used still comes first.
    QDateTime readAt = {};

    // The time the lists order the entry by: its date, or when it was read if that is earlier.
    QDateTime sortTime() const
    {
        return readAt.isValid() && readAt < updatedAt ? readAt : updatedAt;
    }
    // Notes `now` as the time of reading when the entry is dated after it.
    void markRead(const QDateTime &now)
    {
        if (updatedAt > now)
            readAt = now;
    }

    static ThreadIndexEntry of(const ChatThread &thread);
    static std::optional<ThreadIndexEntry> fromJson(const QJsonValue &value);
    // The whole index file; nullopt when it is not an array of entries.
    static std::optional<QList<ThreadIndexEntry>> listFromBytes(const QByteArray &bytes);
};

QJsonObject toJson(const ThreadIndexEntry &entry);
QJsonArray toJson(const QList<ThreadIndexEntry> &entries);
