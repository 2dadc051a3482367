#pragma once

#include "searchdatabase.h"
#include "searchindex.h"

#include <QList>
#include <QStringList>

// Re-ranks the engine's candidates by how many of the terms each covers, caps the hits per file,
// and cuts each hit down to its best line with the lines around it.
namespace SearchRanking {
// `rows` in the engine's order. Score: (coverage² + 0.2) × −bm25, so full coverage counts 1.2
// times the engine's value and none 0.2 times; equal scores keep the engine's order.
QList<SearchIndex::Hit> rank(const QList<SearchDatabase::MatchedRow> &rows, const QStringList &terms,
                             const QList<SearchIndex::Source> &sources, int limit, int perFile);
// The line of `body` where the terms weigh most (a term is worth 1 over the number of lines it
// occurs in), with the non-blank lines from two before to three after it.
SearchIndex::Hit makeHit(const SearchDatabase::MatchedRow &row, const QStringList &terms,
                         const SearchIndex::Source &source, double score, double coverage);
}  // namespace SearchRanking
