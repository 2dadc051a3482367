#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One hit of the model hub's search: a repository id ("owner/name") and its popularity.
struct HFModel {
    QString id;
    std::optional<qint64> downloads;  // absent when the key is missing or null
    std::optional<qint64> likes;

    // The hits of a search reply, in its order; nullopt when the body is not a JSON list of hits
    // (one hit without a text "id", or with a count that is not a whole number, spoils the lot).
    // Hits whose id is not "owner/name" of plain characters are dropped, so an id can never
    // reach a pull as anything but one repository of the hub.
    static std::optional<QList<HFModel>> decodeList(const QByteArray &body);
    static bool isPlainRepositoryId(const QString &id);

    friend bool operator==(const HFModel &, const HFModel &) = default;
};
