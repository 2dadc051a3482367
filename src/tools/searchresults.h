#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// The text forms of web search results.
namespace SearchResults {

// Hits shown per search, and asked for.
inline constexpr int kMaxHits = 5;

// Three lines: "**title**", the snippet (empty when the hit has none), the URL. Nothing when the
// hit has no string "title" or no string URL under `urlKey`.
std::optional<QString> formatSearchHit(const QJsonObject &hit, const QString &urlKey, const QString &snippetKey);
// The same for a Bing hit, whose members are "name", "url" and "snippet".
std::optional<QString> formatBingHit(const QJsonObject &hit);

// "Search results for \"QUERY\":" and the parts, one empty line between them; the no-results
// text when there are no parts.
QString resultsText(const QString &query, const QStringList &parts);
QString noResultsText(const QString &query);

// The list at `key` when it is an array of objects only.
std::optional<QList<QJsonObject>> objectList(const QJsonObject &container, const QString &key);

}  // namespace SearchResults
