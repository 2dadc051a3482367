/*
 * Turns the texts typed for a test run into the JSON it receives. inputJSON() serialises what
 * build() collects, build() asks value() about each parameter, and value() converts by type. An
 * absent result means two things: from number() that the text is sent as a string, from value()
 * that the argument is left out.
 */
#include "customtooltestarguments.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace {

std::optional<QJsonValue> number(const QString &text)
{
    // Anchored, so the whole text has to match: "12 " with its space or "0x1F" is no number.
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    static const QRegularExpression decimal(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?)")));
    if (whole.match(text).hasMatch()) {
        bool ok = false;
        // A double is exact for whole numbers only up to 2^53, so 9007199254740993 would come out
        // ending in 2. One too large for 64 bits, such as 9223372036854775808, fails here and goes
        // on to the rounded double below.
        const qint64 exact = text.toLongLong(&ok);
        if (ok)
            return QJsonValue(exact);
    }
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Past the range of a double (1e400) the text goes as it was typed.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return QJsonValue(value);
}

}  // namespace

std::optional<QJsonValue> CustomToolTestArguments::value(CustomToolSpec::ParamType type, const QString &text)
{
    using T = CustomToolSpec::ParamType;
    if (text.isEmpty())
        return std::nullopt;
    switch (type) {
    case T::number:
        return number(text).value_or(QJsonValue(text));
    case T::boolean:
        // Any other text, such as "yes" or "0", is sent as false and not as typed.
        return QJsonValue(text.toLower() == QLatin1String("true") || text == QLatin1String("1"));
    case T::string:
        break;
    }
    return QJsonValue(text);
}

QJsonObject CustomToolTestArguments::build(const QList<CustomToolSpec::Parameter> &parameters,
                                           const QHash<QString, QString> &values)
{
    QJsonObject arguments;
    for (const CustomToolSpec::Parameter &parameter : parameters) {
        if (const std::optional<QJsonValue> converted = value(parameter.type, values.value(parameter.name)))
            arguments.insert(parameter.name, *converted);
    }
    return arguments;
}

QString CustomToolTestArguments::inputJSON(const QList<CustomToolSpec::Parameter> &parameters,
                                           const QHash<QString, QString> &values)
{
    return QString::fromUtf8(QJsonDocument(build(parameters, values)).toJson(QJsonDocument::Compact));
}
