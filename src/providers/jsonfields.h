#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Lenient reads of fields in provider payloads: a missing field or one of another kind gives
// the empty value (or nullopt), never an error.
namespace JsonFields {
QJsonObject object(const QJsonValue &value);
std::optional<QString> text(const QJsonValue &value);
// Only a JSON number with an integral value counts.
std::optional<qint64> integer(const QJsonValue &value);
// The input of a replayed tool call: the object its text holds, else {}.
QJsonObject objectFromText(const QString &json);
}  // namespace JsonFields
