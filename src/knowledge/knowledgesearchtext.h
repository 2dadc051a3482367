#pragma once

#include "searchindex.h"

#include <QList>
#include <QString>
#include <optional>

// What kb_search answers the model. Grounding reads these lines back (a hit as "path:line: text",
// its numbered context indented by four spaces), so their form is fixed.

// The hits, best first; with `showSourceNames` each hit's path starts with its base's name and
// "/". A hint to search again follows when no hit covers 40 % of the query's terms.
QString formatSearchHits(const QList<SearchIndex::Hit> &hits, const QString &query, bool showSourceNames);

// The search without the index: at most 20 lines of the base's text files that hold the whole
// query, ignoring case. It reads what the index would (no hidden files, skipped folders, links
// or files over 2,000,000 bytes, and no ".env"), PDFs excepted; with a `pathFilter`, only files
// whose name holds it or whose extension is it.
QString grepKnowledgeBase(const QString &root, const QString &query, const std::optional<QString> &pathFilter);

// kb_search over `sources`: 8 hits, 2 a file, from the index when it is open, else the plain
// search of the first source. Blocks; run it off the GUI thread.
QString kbSearch(const SearchIndex &index, const QString &query, const std::optional<QString> &filePattern,
                 const QList<SearchIndex::Source> &sources);
