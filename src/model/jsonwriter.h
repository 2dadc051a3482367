#pragma once

#include "jsoncoding.h"
#include "storagequeue.h"

#include <QFile>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace JsonWriter {
// Ensures the parent folder, then writes atomically; false on any failure.
bool writeFileNow(const QString &path, const QByteArray &bytes);
// The same, telling why it failed: the error's text, or none when the file was written.
std::optional<QString> writeFileFailure(const QString &path, const QByteArray &bytes);

// Renames a stored file that could not be read to NAME.unreadable-YYYYMMDDTHHMMSSZ beside it, so
// that the next write cannot replace what nobody could read. An existing name of that form is
// never replaced. Returns the new path, or an empty text when nothing was moved.
QString moveAside(const QString &path);

// The same on the storage queue, behind every write submitted before it: the file is moved aside
// only if it still exists and `readable` still refuses its bytes then.
void moveAsideAsync(const QString &path, std::function<bool(const QByteArray &)> readable);

// What `decode` makes of the stored file at `path`; none when there is no file, or when it cannot
// be read or decoded, and then it is set aside (moveAsideAsync) before a later write replaces it.
template <typename T>
std::optional<T> readStoredFile(const QString &path, std::optional<T> (*decode)(const QByteArray &))
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    std::optional<T> stored;
    if (file.open(QIODevice::ReadOnly))
        stored = decode(file.readAll());
    if (!stored)
        moveAsideAsync(path, [decode](const QByteArray &bytes) { return decode(bytes).has_value(); });
    return stored;
}
}  // namespace JsonWriter

// Writes `value` as JSON to `path` on the storage queue and returns at once. The value is copied
// now and encoded on the queue through toJson(value), found by argument-dependent lookup. A write
// that fails leaves the previous file intact; nothing is reported back.
namespace JsonWriter {
template <typename T>
std::function<void()> writeJob(T value, const QString &path)
{
    return [value = std::move(value), path] {
        QJsonValue json;
        if constexpr (std::is_convertible_v<T, QJsonValue>)
            json = value;
        else
            json = toJson(value);
        writeFileNow(path, JsonCoding::encode(json));
    };
}
}  // namespace JsonWriter

template <typename T>
void writeJSONAsync(T value, const QString &path)
{
    storageQueue().submit(JsonWriter::writeJob(std::move(value), path));
}

// The same for a file written again and again, such as a long chat: a write of `path` still
// waiting is replaced by this one, so a burst of changes encodes and writes the latest state
// once instead of every state in turn.
template <typename T>
void writeLatestJSONAsync(T value, const QString &path)
{
    storageQueue().submitLatest(path.toStdString(), JsonWriter::writeJob(std::move(value), path));
}

// Deletes the file of a chat on the storage queue; a missing file is fine.
void deleteThreadFile(const QUuid &id);
