/*
 * Passes chunks through the line splitter and parses each completed line, so an object split
 * across chunks is parsed once its line is whole.
 */
#include "ndjsonreader.h"

#include "jsonpayload.h"

QList<QJsonObject> NdjsonReader::feed(QByteArrayView chunk)
{
    QList<QJsonObject> objects;
    for (const QByteArray &line : m_lines.feed(chunk)) {
        if (auto object = objectOf(line))
            objects.append(std::move(*object));
    }
    return objects;
}

std::optional<QJsonObject> NdjsonReader::finish()
{
    if (auto line = m_lines.finish())
        return objectOf(*line);
    return std::nullopt;
}

std::optional<QJsonObject> NdjsonReader::objectOf(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    auto object = parseJsonObject(trimmed);
    // Valid JSON of another kind, such as "[1]", counts as malformed too.
    if (!object)
        ++m_malformed;
    return object;
}
