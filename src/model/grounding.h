#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One file citation of an answer.
struct Citation {
    QString sourceId;  // the knowledge source: a knowledge base's UUID as text
    QString path;  // the cited file within that source
    std::optional<qint64> line;
    bool verified = false;

    static std::optional<Citation> fromJson(const QJsonValue &value);
};

// The grounding verdict of an answer, stored with the answer in its chat file.
struct Grounding {
    QList<Citation> citations;
    QStringList unverifiedQuotes;
    bool notFound = false;

    static std::optional<Grounding> fromJson(const QJsonValue &value);
};

QJsonObject toJson(const Citation &citation);
QJsonObject toJson(const Grounding &grounding);
