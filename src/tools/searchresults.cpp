/*
 * Turns the hits in a search service's JSON reply into text: objectList takes the array out of the
 * reply, a format function makes a block of each hit, and resultsText joins the blocks under a
 * heading.
 */
#include "searchresults.h"

#include <QJsonArray>

namespace SearchResults {

namespace {

// Both formatters end here and differ only in the member names they read. A missing member arrives
// as Undefined, which is not a string, so absent and wrongly typed members are treated alike.
std::optional<QString> threeLines(const QJsonValue &title, const QJsonValue &url, const QJsonValue &snippet)
{
    if (!title.isString() || !url.isString())
        return std::nullopt;
    const QString middle = snippet.isString() ? snippet.toString() : QString();
    return QStringLiteral("**") + title.toString() + QStringLiteral("**\n") + middle + u'\n' + url.toString();
}

}  // namespace

std::optional<QString> formatSearchHit(const QJsonObject &hit, const QString &urlKey, const QString &snippetKey)
{
    return threeLines(hit.value(QStringLiteral("title")), hit.value(urlKey), hit.value(snippetKey));
}

std::optional<QString> formatBingHit(const QJsonObject &hit)
{
    return threeLines(hit.value(QStringLiteral("name")), hit.value(QStringLiteral("url")),
                      hit.value(QStringLiteral("snippet")));
}

QString resultsText(const QString &query, const QStringList &parts)
{
    if (parts.isEmpty())
        return noResultsText(query);
    return QStringLiteral("Search results for \"") + query + QStringLiteral("\":\n\n")
        + parts.join(QStringLiteral("\n\n"));
}

QString noResultsText(const QString &query)
{
    return QStringLiteral("No results found for: ") + query;
}

std::optional<QList<QJsonObject>> objectList(const QJsonObject &container, const QString &key)
{
    const QJsonValue value = container.value(key);
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
    for (const QJsonValue &entry : value.toArray()) {
        // One entry of another type refuses the whole list: [{}, 3] gives nullopt, while [] gives
        // an empty list.
        if (!entry.isObject())
            return std::nullopt;
        objects.append(entry.toObject());
    }
    return objects;
}

}  // namespace SearchResults
