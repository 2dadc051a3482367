/*
 * Converts JSON values and date-times to their stored form and back. QJsonDocument holds only an
 * object or an array at its top level, so a bare scalar travels inside a one-element array in both
 * directions. Input that does not decode comes back as nullopt.
 */
#include "jsoncoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTimeZone>

namespace JsonCoding {

QByteArray encode(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    // A bare scalar: wrap and unwrap so the writer's escaping rules apply.
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For the number 5 the compact text is "[5]"; dropping its first and last byte leaves "5".
    return wrapped.mid(1, wrapped.size() - 2);
}

std::optional<QJsonValue> decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError) {
        if (doc.isObject())
            return QJsonValue(doc.object());
        return QJsonValue(doc.array());
    }
    // Scalars at the top level.
    const QJsonDocument wrapped = QJsonDocument::fromJson(QByteArray("[") + bytes + QByteArray("]"), &error);
    // The size check matters because empty input becomes "[]" and "1,2" becomes "[1,2]": both
    // parse, yet neither is one value.
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().first();
}

QString encodeDate(const QDateTime &date)
{
    // Milliseconds are dropped, not rounded, so 12:00:00.900 is stored as 12:00:00.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

std::optional<QDateTime> decodeDate(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
    // The pattern checks only the shape: "2024-02-30T10:00:00Z" matches it but names no real day.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, QTimeZone::utc());
}

}  // namespace JsonCoding
