#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// How a question becomes search terms: folded tokens without stop words, stemmed by suffix, each
// matched whole up to three characters and as a prefix from four. Characters are counted as a
// reader counts them (an accented letter typed as two code points is one).
namespace SearchTerms {
// English and German stop words, folded like tokens ("für" is "fur").
const QSet<QString> &stopWords();
// Tried in this order; the first that leaves at least four characters is removed.
const QStringList &stemSuffixes();

QString stem(const QString &term);
// The distinct stemmed terms of a question, in the order they first appear.
QStringList extract(const QString &query);
// Whether `term` occurs among `tokens`: equal to one up to three characters, the start of one
// from four, as the full-text query asks for it.
bool covers(const QString &term, const QSet<QString> &tokens);
// The engine's query for any of `terms`: quoted, a prefix from four characters, joined by OR.
QString matchExpression(const QStringList &terms);
}  // namespace SearchTerms
