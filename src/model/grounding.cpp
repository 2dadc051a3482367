/*
 * Converts citations and grounding verdicts to and from JSON, and builds a citation's identifier
 * and short label. Reading is all or nothing: the reader's ok() is asked once the fields have been
 * fetched, and one citation that fails makes the whole verdict fail.
 */
#include "grounding.h"

#include "jsonobjectreader.h"

#include <QJsonArray>

QString Citation::id() const
{
    return sourceId + QLatin1Char('|') + path + QLatin1Char('|') + QString::number(line.value_or(0));
}

QString Citation::label() const
{
    // Section -1 is what follows the last slash, or the whole path when it has none.
    const QString name = path.section(QLatin1Char('/'), -1);
    return line ? name + QLatin1Char(':') + QString::number(*line) : name;
}

std::optional<Citation> Citation::fromJson(const QJsonValue &value)
{
    JsonObjectReader reader(value);
    Citation citation;
    citation.sourceId = reader.string(QStringLiteral("sourceId"));
    citation.path = reader.string(QStringLiteral("path"));
    citation.line = reader.optionalInteger(QStringLiteral("line"));
    citation.verified = reader.boolean(QStringLiteral("verified"));
    if (!reader.ok())
        return std::nullopt;
    return citation;
}

std::optional<Grounding> Grounding::fromJson(const QJsonValue &value)
{
    JsonObjectReader reader(value);
    Grounding grounding;
    for (const QJsonValue &element : reader.array(QStringLiteral("citations"))) {
        const auto citation = Citation::fromJson(element);
        if (!citation)
            return std::nullopt;
        grounding.citations.append(*citation);
    }
    grounding.unverifiedQuotes = reader.stringList(QStringLiteral("unverifiedQuotes"));
    grounding.notFound = reader.boolean(QStringLiteral("notFound"));
    if (!reader.ok())
        return std::nullopt;
    return grounding;
}

QJsonObject toJson(const Citation &citation)
{
    QJsonObject object{
        {QStringLiteral("sourceId"), citation.sourceId},
        {QStringLiteral("path"), citation.path},
        {QStringLiteral("verified"), citation.verified},
    };
    if (citation.line)
        object.insert(QStringLiteral("line"), *citation.line);
    return object;
}

QJsonObject toJson(const Grounding &grounding)
{
    QJsonArray citations;
    for (const Citation &citation : grounding.citations)
        citations.append(toJson(citation));
    return {
        {QStringLiteral("citations"), citations},
        {QStringLiteral("unverifiedQuotes"), QJsonArray::fromStringList(grounding.unverifiedQuotes)},
        {QStringLiteral("notFound"), grounding.notFound},
    };
}
