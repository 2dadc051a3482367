/*
 * Parses a tool call's arguments once and hands out single values by key and type; a missing key
 * and a value of another type both give none.
 */
#include "wikitoolinput.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>

std::optional<WikiToolInput> WikiToolInput::parse(const QString &inputJSON)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(inputJSON.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return WikiToolInput(document.object());
}

std::optional<QString> WikiToolInput::text(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> WikiToolInput::integer(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    // 3.0 gives 3 and 3.5 gives none. The range is checked before the cast, because converting a
    // double that does not fit is undefined.
    const double number = value.toDouble();
    // Beyond 2^63 a double no longer converts to a 64-bit integer.
    if (std::trunc(number) != number || std::fabs(number) >= 9.2e18)
        return std::nullopt;
    return qint64(number);
}
