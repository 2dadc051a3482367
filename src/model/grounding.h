#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One file citation of an answer.
struct Citation {
    QString sourceId;  // a knowledge base's UUID as text; empty when the file matches no base
    QString path;  // relative to the base's root; as cited (cleaned) when it matches none
    std::optional<qint64> line;  // the page for a PDF
    bool verified = false;  // what the knowledge tools showed backs it

    // Source, path and line ("0" without one), joined by "|".
    QString id() const;
    // The file name, with ":" and the line when there is one: "plan.md:12".
    QString label() const;

    static std::optional<Citation> fromJson(const QJsonValue &value);

    friend bool operator==(const Citation &, const Citation &) = default;
};

inline size_t qHash(const Citation &citation, size_t seed = 0)
{
    return qHashMulti(seed, citation.sourceId, citation.path, citation.line.value_or(0), citation.line.has_value(),
                      citation.verified);
}

// The grounding verdict of an answer, stored with the answer in its chat file.
struct Grounding {
    QList<Citation> citations;
    QStringList unverifiedQuotes;
    bool notFound = false;  // the notes were searched, but nothing in them backs the answer

    static std::optional<Grounding> fromJson(const QJsonValue &value);

    friend bool operator==(const Grounding &, const Grounding &) = default;
};

inline size_t qHash(const Grounding &grounding, size_t seed = 0)
{
    return qHashMulti(seed, grounding.citations, grounding.unverifiedQuotes, grounding.notFound);
}

QJsonObject toJson(const Citation &citation);
QJsonObject toJson(const Grounding &grounding);
