/*
 * Converts a to-do to a JSON object and back, with strict type checks on the way in.
 */
#include "todo.h"

QJsonObject Todo::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("done"), done}};
}

std::optional<Todo> Todo::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue text = object.value(QLatin1String("text"));
    const QJsonValue done = object.value(QLatin1String("done"));
    if (!id.isString() || !text.isString() || !done.isBool())
        return std::nullopt;
    // Only the plain 36-character form, in either case, is a UUID here.
    const QString idText = id.toString();
    const QUuid uuid = QUuid::fromString(idText);
    // fromString() also accepts a form in braces, which the length rules out, and returns a null
    // UUID for text it cannot parse. The null UUID's own text gives the same result, so only
    // comparing the text tells the two apart.
    if (idText.size() != 36 || (uuid.isNull() && idText != QLatin1String("00000000-0000-0000-0000-000000000000")))
        return std::nullopt;
    return Todo{uuid, text.toString(), done.toBool()};
}
