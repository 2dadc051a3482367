#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

// How every tool body reads the argument text of a call. Anything that is not a JSON object
// (invalid JSON, an empty text, an array, a single value) gives an empty object, so every
// argument counts as absent and the tool answers as for missing arguments.
QJsonObject toolArguments(const QString &inputJSON);

// The member `key` when it is a JSON string; nullopt when absent or of another type.
std::optional<QString> stringArgument(const QJsonObject &arguments, const QString &key);

// The required texts of a tool, in the order of `keys`: each present, a string and not empty,
// taken as they are. None when any is missing.
std::optional<QStringList> requiredStrings(const QJsonObject &arguments, std::initializer_list<const char *> keys);

// The member `key` as a whole number: a JSON number with an exact integer value, or a string
// holding a base-10 integer (optional sign, digits only, fitting in 64 bits); nullopt otherwise.
std::optional<qint64> integerArgument(const QJsonObject &arguments, const QString &key);

// The "limit" member as a count: a string holding a base-10 integer (optional sign, digits only,
// fitting in 64 bits), else a JSON number with an exact integer value, else 20. Not bounded here.
qint64 limitParam(const QJsonObject &arguments);

// An argument given either as JSON text or as real JSON: a string unchanged unless it is blank;
// an array or object as its compact JSON text; nothing for an absent value, null, numbers and
// Booleans. Pass QJsonValue::Undefined (what QJsonObject::value gives for a missing key) for
// "no value".
std::optional<QString> jsonStringParam(const QJsonValue &value);
