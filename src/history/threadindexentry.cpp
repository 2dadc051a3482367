/*
 * Builds index entries from chats and converts them to and from the JSON of the index file.
 * Reading is strict at both levels: a bad field rejects its entry, and a bad entry rejects the
 * list.
 */
#include "threadindexentry.h"

#include "chatthread.h"
#include "jsoncoding.h"
#include "jsonobjectreader.h"

ThreadIndexEntry ThreadIndexEntry::of(const ChatThread &thread)
{
    // Values are matched to the fields by position, so reordering the struct's members would break
    // this. readAt stays invalid until markRead() sets it.
    return {thread.id, thread.title, thread.updatedAt, thread.messages.size()};
}

std::optional<ThreadIndexEntry> ThreadIndexEntry::fromJson(const QJsonValue &value)
{
    JsonObjectReader reader(value);
    ThreadIndexEntry entry;
    entry.id = reader.uuid(QStringLiteral("id"));
    entry.title = reader.string(QStringLiteral("title"));
    entry.updatedAt = reader.date(QStringLiteral("updatedAt"));
    entry.messageCount = reader.integer(QStringLiteral("messageCount"));
    if (!reader.ok())
        return std::nullopt;
    return entry;
}

std::optional<QList<ThreadIndexEntry>> ThreadIndexEntry::listFromBytes(const QByteArray &bytes)
{
    const auto json = JsonCoding::decode(bytes);
    // An empty array passes and gives an empty list; nullopt is what makes ThreadStore rebuild the
    // index.
    if (!json || !json->isArray())
        return std::nullopt;
    const QJsonArray array = json->toArray();
    QList<ThreadIndexEntry> entries;
    entries.reserve(array.size());
    for (const QJsonValue &element : array) {
        auto entry = fromJson(element);
        // Skipping the entry instead would hide the damage from the caller.
        if (!entry)
            return std::nullopt;
        entries.append(std::move(*entry));
    }
    return entries;
}

QJsonObject toJson(const ThreadIndexEntry &entry)
{
    return {
        {QStringLiteral("id"), JsonObjectReader::uuidText(entry.id)},
        {QStringLiteral("title"), entry.title},
        {QStringLiteral("updatedAt"), JsonCoding::encodeDate(entry.updatedAt)},
        {QStringLiteral("messageCount"), entry.messageCount},
    };
}

QJsonArray toJson(const QList<ThreadIndexEntry> &entries)
{
    QJsonArray array;
    for (const ThreadIndexEntry &entry : entries)
        array.append(toJson(entry));
    return array;
}
