#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// One knowledge base: a folder of the user's notes, or a ZIP archive of one unpacked into the
// application's own folder, that the assistant can search. Stored in the list "knowledge/index.json"
// with these seven fields as keys, every one required.
struct KnowledgeBase {
    QUuid id;
    QString name;  // display name
    QString rootURL;  // the folder that is indexed, searched and watched, as a local path
    int fileCount = 0;  // text files found by the last synchronisation, or by ingestion before it
    QString sourcePath{};  // the last path component of the picked item, extension included
    bool isExtracted = false;  // unpacked from a ZIP archive into the knowledge folder
    QDateTime createdAt{};

    // The base's id as its source id in the search index and the name of its own folder.
    QString sourceId() const;

    static std::optional<KnowledgeBase> fromJson(const QJsonValue &value);

    friend bool operator==(const KnowledgeBase &, const KnowledgeBase &) = default;
};

// `rootURL` is written as a file URL.
QJsonObject toJson(const KnowledgeBase &base);
QJsonArray toJson(const QList<KnowledgeBase> &bases);

namespace KnowledgeBaseList {
// What a list file holds: its readable records in order, and whether some could not be read.
struct Decoded {
    QList<KnowledgeBase> bases;
    bool skipped = false;
};
// None when the bytes are not a JSON array.
std::optional<Decoded> decode(const QByteArray &bytes);
}  // namespace KnowledgeBaseList
