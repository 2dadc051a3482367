/*
 * Turns a question into search terms and decides when a term matches a token. A query is folded
 * into tokens, freed of stop words and stemmed; the resulting terms then go into the engine's
 * match expression or are compared with tokens directly. Both ways take the kind of match from
 * matchOf, so what the engine finds and what is later counted as found follow one rule. Terms and
 * tokens must be folded alike, since the comparisons here are exact.
 */
#include "searchterms.h"

#include "graphemes.h"
#include "indextokenizer.h"

#include <algorithm>

namespace {

// English first, then German, then three more English words; "am", "an", "in", "so" and "was"
// stand in both.
const char stopWordText[]
    = "a about after again all also am an and any are as at be been before but by can could did do does doing for "
      "from get got had has have he her here him his how i if in into is it its just let me more most my no not of "
      "on once only or other our out over please say said she should show so some tell than that the their them "
      "then there these they this those to too up very was we were what when where which while who whom why will "
      "with would you your note notes wrote write written find der die das den dem des ein eine einen einem einer "
      "eines und oder aber ist sind war waren wurde wurden wird werden hat haben hatte hatten habe hab ich mir mich "
      "mein meine meinem meinen meiner meines wir uns unser unsere du dein deine sie er es ihr ihm ihn was wann wo "
      "wer wie warum wieso welche welcher welches im in am an auf für mit von vom zu zum zur bei aus über nach vor "
      "nicht kein keine noch auch nur schon dass da so sich man gibt gab steht stand mal bitte denn doch ja nein "
      "notiz notizen geschrieben aufgeschrieben viel viele vielen muss musst mussen kann kannst konnen soll sollen "
      "bis selbst much many long";

bool hasNumber(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isNumber(c))
            return true;
    }
    return false;
}

// Lets a single digit survive the rule in extract that drops tokens of one character.
bool isOneNumber(const QString &token)
{
    const QList<uint> codePoints = token.toUcs4();
    return codePoints.size() == 1 && QChar::isNumber(codePoints.first());
}

}  // namespace

namespace SearchTerms {

// Built at the first call and then shared; initialising a local static is thread-safe. Words
// listed for both languages merge in the set.
const QSet<QString> &stopWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> folded;
        for (const QString &word : QString::fromUtf8(stopWordText).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            folded.insert(IndexTokenizer::fold(word));
        return folded;
    }();
    return words;
}

// Longer endings stand before the shorter ones they contain: "meetings" loses "ings" and becomes
// "meet", where "s" tried first would leave "meeting".
const QStringList &stemSuffixes()
{
    static const QStringList suffixes{QStringLiteral("ungen"), QStringLiteral("ings"), QStringLiteral("ions"),
                                      QStringLiteral("ing"),   QStringLiteral("ung"),  QStringLiteral("ion"),
                                      QStringLiteral("ers"),   QStringLiteral("ern"),  QStringLiteral("als"),
                                      QStringLiteral("ed"),    QStringLiteral("es"),   QStringLiteral("en"),
                                      QStringLiteral("er"),    QStringLiteral("al"),   QStringLiteral("ly"),
                                      QStringLiteral("s"),     QStringLiteral("e")};
    return suffixes;
}

// Removes one suffix at most. If a suffix would leave too little, shorter ones still get their
// turn: "wings" can't lose "ings", but loses "s" and becomes "wing". Terms with a number stay
// whole.
QString stem(const QString &term)
{
    const qsizetype length = Graphemes::count(term);
    if (length < 5 || hasNumber(term) || IndexTokenizer::hasCjk(term))
        return term;
    for (const QString &suffix : stemSuffixes()) {
        if (!term.endsWith(suffix))
            continue;
        const QString rest = term.chopped(suffix.size());
        if (Graphemes::count(rest) >= 4)
            return rest;
    }
    return term;
}

QStringList extract(const QString &query)
{
    QStringList kept;
    for (const QString &token : IndexTokenizer::tokens(query)) {
        // One Han character is often a word of its own.
        if (Graphemes::count(token) > 1 || isOneNumber(token) || IndexTokenizer::hasCjk(token))
            kept.append(token);
    }
    // Stop words are compared before stemming, as the list holds whole words.
    QStringList meaningful;
    for (const QString &token : std::as_const(kept)) {
        if (!stopWords().contains(token))
            meaningful.append(token);
    }
    QStringList terms;
    // A question made only of stop words, such as "who are you", falls back to all its kept tokens
    // instead of searching for nothing. Duplicates are dropped after stemming, so "meeting
    // meetings" is the one term "meet" and weighs once in the coverage.
    for (const QString &token : meaningful.isEmpty() ? kept : meaningful) {
        const QString term = stem(token);
        if (!terms.contains(term))
            terms.append(term);
    }
    return terms;
}

// Stemming leaves at least four characters, so a shortened term is always a prefix and still finds
// the longer forms it came from.
Match matchOf(const QString &term)
{
    if (IndexTokenizer::hasCjk(term))
        return Graphemes::count(term) == 1 ? Match::Prefix : Match::Within;
    return Graphemes::count(term) <= 3 ? Match::Whole : Match::Prefix;
}

bool matchesToken(const QString &term, Match match, QStringView token)
{
    switch (match) {
    case Match::Whole:
        return token == term;
    case Match::Prefix:
        return token.startsWith(term);
    case Match::Within:
        return token.contains(term);
    }
    return false;
}

// A whole match is one hash lookup; the other kinds have to go through the tokens until one fits.
bool covers(const QString &term, const QSet<QString> &tokens)
{
    const Match match = matchOf(term);
    if (match == Match::Whole)
        return tokens.contains(term);
    return std::any_of(tokens.cbegin(), tokens.cend(),
                       [&](const QString &token) { return matchesToken(term, match, token); });
}

// The star goes after the closing quote, where the engine reads it as a prefix mark: "meet"* for
// meet, but plain "api" for api.
QString phrase(const QString &term)
{
    // Tokens never hold a double quote, so no term needs escaping. A CJK word is the phrase of
    // its pairs of characters, which the index's tokenizer makes of it.
    return QLatin1Char('"') + term + QLatin1Char('"')
        + (matchOf(term) == Match::Prefix ? QStringLiteral("*") : QString());
}

// One term is enough for a row to match; how many it holds is weighed afterwards in the ranking.
QString matchExpression(const QStringList &terms)
{
    QStringList quoted;
    for (const QString &term : terms)
        quoted.append(phrase(term));
    return quoted.join(QStringLiteral(" OR "));
}

}  // namespace SearchTerms
