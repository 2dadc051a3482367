/*
 * Reads a search reply strictly in form and then filters it by id. A malformed entry rejects the
 * whole reply, while a well-formed entry with an unusual id is merely left out.
 */
#include "hfmodel.h"

#include "jsonfields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// A count: missing or null is absent; a whole number is the count; anything else fails.
bool readCount(const QJsonObject &hit, QLatin1String key, std::optional<qint64> &out)
{
    const QJsonValue value = hit.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    out = JsonFields::integer(value);
    return out.has_value();
}

}  // namespace

bool HFModel::isPlainRepositoryId(const QString &id)
{
    // Exactly one slash, and each side starts with a letter or digit: "owner/name-1.5" passes,
    // "a/b/c" and "../name" do not. The expression is static, so it is built once.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*/[A-Za-z0-9][A-Za-z0-9._-]*$"));
    return plain.match(id).hasMatch();
}

std::optional<QList<HFModel>> HFModel::decodeList(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<HFModel> hits;
    for (const QJsonValue &entry : document.array()) {
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject hit = entry.toObject();
        HFModel model;
        const QJsonValue id = hit.value(QLatin1String("id"));
        if (!id.isString())
            return std::nullopt;
        model.id = id.toString();
        if (!readCount(hit, QLatin1String("downloads"), model.downloads)
            || !readCount(hit, QLatin1String("likes"), model.likes))
            return std::nullopt;
        // The filter comes after the counts are read, so a bad count rejects the reply even in a
        // hit that would be dropped here.
        if (isPlainRepositoryId(model.id))
            hits.append(model);
    }
    return hits;
}
