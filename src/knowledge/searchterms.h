#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// How a question becomes search terms: folded tokens without stop words, stemmed by suffix, each
// matched whole up to three characters and as a prefix from four. A run of Han, Kana or Hangul is
// one term, matched wherever a token holds it (one such character as a prefix), and never
// stemmed. Characters are counted as a reader counts them (an accented letter typed as two code
// points is one).
namespace SearchTerms {
enum class Match {
    Whole,  // the token is the term
    Prefix,  // the token starts with it
    Within,  // the token holds it: a CJK word inside a run written without spaces
};
Match matchOf(const QString &term);
bool matchesToken(const QString &term, Match match, QStringView token);

// English and German stop words, folded like tokens ("für" is "fur").
const QSet<QString> &stopWords();
// Tried in this order; the first that leaves at least four characters is removed.
const QStringList &stemSuffixes();

QString stem(const QString &term);
// The distinct stemmed terms of a question, in the order they first appear.
QStringList extract(const QString &query);
// Whether `term` occurs among `tokens` as the full-text query asks for it.
bool covers(const QString &term, const QSet<QString> &tokens);
// The engine's query for one term: quoted, a prefix from four characters (a CJK word: the phrase
// of its pairs).
QString phrase(const QString &term);
// The engine's query for any of `terms`, joined by OR.
QString matchExpression(const QStringList &terms);
}  // namespace SearchTerms
