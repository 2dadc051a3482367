/*
 * Pulls typed fields out of a JSON object while gathering failures in one flag, m_ok, which the
 * getters only ever clear. Each getter fetches its value through take(), which settles absence and
 * null, and then checks the kind itself. After a failure a getter still returns a harmless default
 * or nullopt, so reading can go on, but the results mean something only if ok() is true at the
 * end. The static helpers hold the strict conversions and leave the flag to their callers.
 */
#include "jsonobjectreader.h"

#include "jsoncoding.h"

#include <QRegularExpression>
#include <limits>

// A value that is not an object gives an empty m_object and a flag that is false from the start;
// the getters can still be called.
JsonObjectReader::JsonObjectReader(const QJsonValue &value) : m_object(value.toObject()), m_ok(value.isObject()) {}

std::optional<QJsonValue> JsonObjectReader::take(const QString &key, bool required)
{
    // value() answers Undefined for a missing key, so absent and null take the same path.
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull()) {
        if (required)
            m_ok = false;
        return std::nullopt;
    }
    return value;
}

QString JsonObjectReader::string(const QString &key)
{
    const auto value = take(key, true);
    if (value && !value->isString())
        m_ok = false;
    // toString() gives an empty string for another kind, so the wrong kind shows only in the flag.
    return value ? value->toString() : QString();
}

std::optional<QString> JsonObjectReader::optionalString(const QString &key)
{
    const auto value = take(key, false);
    if (!value)
        return std::nullopt;
    if (!value->isString()) {
        m_ok = false;
        return std::nullopt;
    }
    return value->toString();
}

bool JsonObjectReader::boolean(const QString &key)
{
    const auto value = take(key, true);
    if (value && !value->isBool())
        m_ok = false;
    return value && value->toBool();
}

qint64 JsonObjectReader::integer(const QString &key)
{
    const auto value = take(key, true);
    if (!value)
        return 0;
    // The kind check is part of exactInteger(), so the text "2" and the number 2.5 both fail here
    // and read as 0.
    const auto number = exactInteger(*value);
    if (!number)
        m_ok = false;
    return number.value_or(0);
}

std::optional<qint64> JsonObjectReader::optionalInteger(const QString &key)
{
    const auto value = take(key, false);
    if (!value)
        return std::nullopt;
    // A bad number returns the same nullopt as an absent key; only the cleared flag tells them
    // apart.
    const auto number = exactInteger(*value);
    if (!number)
        m_ok = false;
    return number;
}

QDateTime JsonObjectReader::date(const QString &key)
{
    const auto value = take(key, true);
    if (!value)
        return {};
    // Anything but a string fails without reaching the decoder, for example a numeric timestamp.
    const auto date = value->isString() ? JsonCoding::decodeDate(value->toString()) : std::nullopt;
    if (!date)
        m_ok = false;
    return date.value_or(QDateTime());
}

QUuid JsonObjectReader::uuid(const QString &key)
{
    const auto value = take(key, true);
    if (!value)
        return {};
    const auto id = value->isString() ? parseUuid(value->toString()) : std::nullopt;
    if (!id)
        m_ok = false;
    return id.value_or(QUuid());
}

std::optional<QUuid> JsonObjectReader::optionalUuid(const QString &key)
{
    const auto value = take(key, false);
    if (!value)
        return std::nullopt;
    const auto id = value->isString() ? parseUuid(value->toString()) : std::nullopt;
    if (!id)
        m_ok = false;
    return id;
}

QJsonObject JsonObjectReader::object(const QString &key)
{
    const auto value = take(key, true);
    if (value && !value->isObject())
        m_ok = false;
    return value ? value->toObject() : QJsonObject();
}

std::optional<QJsonObject> JsonObjectReader::optionalObject(const QString &key)
{
    const auto value = take(key, false);
    if (!value)
        return std::nullopt;
    if (!value->isObject()) {
        m_ok = false;
        return std::nullopt;
    }
    return value->toObject();
}

QJsonArray JsonObjectReader::array(const QString &key)
{
    const auto value = take(key, true);
    if (value && !value->isArray())
        m_ok = false;
    return value ? value->toArray() : QJsonArray();
}

std::optional<QJsonArray> JsonObjectReader::optionalArray(const QString &key)
{
    const auto value = take(key, false);
    if (!value)
        return std::nullopt;
    if (!value->isArray()) {
        m_ok = false;
        return std::nullopt;
    }
    return value->toArray();
}

QStringList JsonObjectReader::stringList(const QString &key)
{
    // For a missing key array() has already cleared the flag; the empty array it returns converts
    // without error, and the flag stays cleared.
    const auto list = strings(array(key));
    if (!list)
        m_ok = false;
    return list.value_or(QStringList());
}

std::optional<QStringList> JsonObjectReader::optionalStringList(const QString &key)
{
    const auto array = optionalArray(key);
    if (!array)
        return std::nullopt;
    const auto list = strings(*array);
    if (!list)
        m_ok = false;
    return list;
}

std::optional<qint64> JsonObjectReader::exactInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger() answers its default for a fraction or a value out of range.
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 number = value.toInteger(sentinel);
    if (number == sentinel && value.toDouble() != static_cast<double>(sentinel))
        return std::nullopt;
    return number;
}

std::optional<QUuid> JsonObjectReader::parseUuid(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    // QUuid::fromString also takes text in braces, so the shape has to be checked beforehand.
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

QString JsonObjectReader::uuidText(const QUuid &id)
{
    // parseUuid() accepts this form, so an id written here reads back as the same id.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QStringList> JsonObjectReader::strings(const QJsonArray &array)
{
    QStringList list;
    list.reserve(array.size());
    for (const QJsonValue &element : array) {
        // One element of another kind refuses the whole list: ["a", 1] gives nullopt, not a list
        // holding "a".
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}
