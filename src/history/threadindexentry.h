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

    static ThreadIndexEntry of(const ChatThread &thread);
    static std::optional<ThreadIndexEntry> fromJson(const QJsonValue &value);
    // The whole index file; nullopt when it is not an array of entries.
    static std::optional<QList<ThreadIndexEntry>> listFromBytes(const QByteArray &bytes);
};

QJsonObject toJson(const ThreadIndexEntry &entry);
QJsonArray toJson(const QList<ThreadIndexEntry> &entries);
