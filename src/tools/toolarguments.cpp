/*
 * Parses the argument text of a tool call and reads typed values out of it. toolArguments comes
 * first and never fails; the readers then take its object and report a missing or unusable member
 * as nullopt, except limitParam, which falls back to a default.
 */
#include "toolarguments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace {

constexpr qint64 kDefaultLimit = 20;

// Sign and ASCII digits only: no blanks, no other digits, no exponent.
std::optional<qint64> strictInteger(const QString &text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    // An empty text or a lone sign has no digits.
    if (i == text.size())
        return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text[j] < u'0' || text[j] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // Digits alone can still overflow: "9223372036854775808" passes the loop, but clears ok and
    // gives nullopt.
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<qint64> exactInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Turns down fractions such as 2.5; 3.0 counts as the whole number 3.
    if (!std::isfinite(number) || std::trunc(number) != number)
        return std::nullopt;
    // QJsonValue::toInteger gives its default when the value is out of range: ask twice so that
    // neither default can be mistaken for a real value.
    const qint64 low = value.toInteger(std::numeric_limits<qint64>::min());
    // For 1e19, which is whole but too large, low is the minimum and high the maximum, so they
    // differ and the value is refused.
    const qint64 high = value.toInteger(std::numeric_limits<qint64>::max());
    if (low != high)
        return std::nullopt;
    return low;
}

}  // namespace

QJsonObject toolArguments(const QString &inputJSON)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(inputJSON.toUtf8(), &error);
    // An array parses without an error, hence the second test.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object();
}

std::optional<QString> stringArgument(const QJsonObject &arguments, const QString &key)
{
    const QJsonValue value = arguments.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QStringList> requiredStrings(const QJsonObject &arguments, std::initializer_list<const char *> keys)
{
    QStringList values;
    // On success there is one value per key, so a caller with one key may use at(0) unchecked.
    for (const char *key : keys) {
        const std::optional<QString> value = stringArgument(arguments, QString::fromLatin1(key));
        if (!value || value->isEmpty())
            return std::nullopt;
        values.append(*value);
    }
    return values;
}

std::optional<qint64> integerArgument(const QJsonObject &arguments, const QString &key)
{
    const QJsonValue value = arguments.value(key);
    if (value.isString())
        return strictInteger(value.toString());
    return exactInteger(value);
}

qint64 limitParam(const QJsonObject &arguments)
{
    // "ten" or 2.5 gives 20 just as an absent member does, while -3 is passed on as -3.
    return integerArgument(arguments, QStringLiteral("limit")).value_or(kDefaultLimit);
}

std::optional<QString> jsonStringParam(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: {
        const QString text = value.toString();
        if (text.trimmed().isEmpty())
            return std::nullopt;
        return text;
    }
    // An empty array or object still counts as a value and gives "[]" or "{}"; only strings are
    // tested for being blank.
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return std::nullopt;
    }
}
