/*
 * Checks the kind of a JSON value before converting it, so callers can tell a wrong kind from a
 * real value where that matters.
 */
#include "jsonfields.h"

#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace JsonFields {

QJsonObject object(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

std::optional<QString> text(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // Range is checked before the cast, which is undefined for values that do not fit. So 3.0
    // gives 3, 3.5 gives nullopt, and -2^63 is still accepted.
    if (!std::isfinite(number) || std::trunc(number) != number || number >= limit || number < -limit)
        return std::nullopt;
    return static_cast<qint64>(number);
}

QJsonObject objectFromText(const QString &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    // Text that fails to parse leaves a null document, which is not an object and so gives {} too.
    return document.isObject() ? document.object() : QJsonObject();
}

}  // namespace JsonFields
