#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

// The shared JSON conventions of every stored file: pretty-printed with sorted keys,
// dates as ISO 8601 in UTC with whole seconds and "Z".
namespace JsonCoding {
// Objects keep their keys sorted; non-finite numbers are written as null.
QByteArray encode(const QJsonValue &value);
// nullopt when the bytes are not valid JSON.
std::optional<QJsonValue> decode(const QByteArray &bytes);

QString encodeDate(const QDateTime &date);
// Strict: "YYYY-MM-DDTHH:MM:SSZ" only; a fractional second or any other form fails.
std::optional<QDateTime> decodeDate(const QString &text);
}  // namespace JsonCoding
