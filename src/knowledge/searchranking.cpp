/*
 * Turns the rows matched by the full-text engine into finished hits. The rows are scored and
 * sorted first, then taken from the best down until the limit is reached, so the costly step of
 * tokenizing a chunk's text again to find its best line runs only for rows that are kept. No state
 * outlives a call, and a hit holds its own copies of the source and texts.
 */
#include "searchranking.h"

#include "graphemes.h"
#include "indextokenizer.h"
#include "searchterms.h"
#include "textlines.h"
#include "unicodespace.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace {

constexpr qsizetype hitTextCharacters = 400;
constexpr qsizetype contextTextCharacters = 300;
constexpr qsizetype contextBefore = 2;
constexpr qsizetype contextAfter = 3;

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// Points into the caller's list of rows, so sorting moves no texts; it must not outlive that list.
struct Candidate {
    const SearchDatabase::MatchedRow *row;
    double score;
    double coverage;
};

}  // namespace

namespace SearchRanking {

QList<SearchIndex::Hit> rank(const QList<SearchDatabase::MatchedRow> &rows, const QStringList &terms,
                             const QList<SearchIndex::Source> &sources, int limit, int perFile)
{
    // Besides answering early, this keeps the division by the number of terms below from dividing
    // by zero.
    if (terms.isEmpty() || limit <= 0 || perFile <= 0)
        return {};
    // Holds pointers into `sources`, which stays unchanged during the call. When an id occurs
    // twice, the first source counts.
    QHash<QString, const SearchIndex::Source *> byId;
    for (const SearchIndex::Source &source : sources) {
        if (!byId.contains(source.id))
            byId.insert(source.id, &source);
    }
    QList<Candidate> candidates;
    candidates.reserve(rows.size());
    for (const SearchDatabase::MatchedRow &row : rows) {
        // The engine's bm25 is lower for better matches, hence the minus sign. With four terms, a
        // row holding two at bm25 -6 scores (0.25 + 0.2) × 6 = 2.7, while a row holding all four
        // at -3 scores 1.2 × 3 = 3.6 and moves ahead.
        const double coverage = double(row.termsFound) / double(terms.size());
        candidates.append({&row, (coverage * coverage + 0.2) * -row.bm25, coverage});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
    QList<SearchIndex::Hit> hits;
    QHash<QString, int> perFileCount;
    for (const Candidate &candidate : std::as_const(candidates)) {
        if (hits.size() >= limit)
            break;
        // A row whose source was not asked for is skipped before it is counted, so it uses up
        // neither limit.
        const SearchIndex::Source *source = byId.value(candidate.row->source);
        if (!source)
            continue;
        // The source id is part of the key, so the same relative path in two bases is capped
        // separately.
        int &count = perFileCount[candidate.row->source + QLatin1Char('/') + candidate.row->path];
        if (count >= perFile)
            continue;
        ++count;
        hits.append(makeHit(*candidate.row, terms, *source, candidate.score, candidate.coverage));
    }
    return hits;
}

SearchIndex::Hit makeHit(const SearchDatabase::MatchedRow &row, const QStringList &terms,
                         const SearchIndex::Source &source, double score, double coverage)
{
    const bool isPDF = row.path.toLower().endsWith(QLatin1String(".pdf"));
    // Views into `row.body`. An empty body still gives one empty line, so the best line below
    // always exists.
    const QList<QStringView> lines = QStringView(row.body).split(QLatin1Char('\n'));

    // Which lines each term occurs in. Only the lines that may hold one are tokenized: a line of
    // ASCII holds an ASCII term only where its letters stand, whatever their case, and a line
    // break is never part of a token.
    struct Term {
        QByteArray utf8;
        SearchTerms::Match match;
        QList<bool> lines;
    };
    std::vector<Term> marks;
    bool asciiTerms = true;
    for (const QString &term : terms) {
        marks.push_back({term.toUtf8(), SearchTerms::matchOf(term), QList<bool>(lines.size(), false)});
        asciiTerms = asciiTerms && isAscii(marks.back().utf8);
    }
    const QByteArray body = row.body.toUtf8();
    // Lower-casing a byte array changes ASCII letters only and keeps its length, so offsets found
    // in `body` hold here too.
    const QByteArray lowered = asciiTerms ? body.toLower() : QByteArray();
    qsizetype start = 0;
    // Walks the UTF-8 bytes in step with `lines`: a line feed byte is never part of a longer UTF-8
    // sequence, so both count the same lines.
    for (qsizetype line = 0; line < lines.size(); ++line) {
        qsizetype end = body.indexOf('\n', start);
        if (end < 0)
            end = body.size();
        const QByteArrayView text = QByteArrayView(body).sliced(start, end - start);
        // A line with other characters is always tokenized, because folding can produce an ASCII
        // term that its bytes don't show: "für" holds the term "fur".
        const bool mayHold
            = !asciiTerms || !isAscii(text) || std::any_of(marks.cbegin(), marks.cend(), [&](const Term &term) {
                  return QByteArrayView(lowered).sliced(start, end - start).contains(term.utf8);
              });
        if (mayHold) {
            IndexTokenizer::forEachToken(text, [&](QByteArrayView token, qsizetype, qsizetype) {
                // The same rules as SearchTerms::matchesToken, applied to UTF-8 bytes; the two
                // must stay in step.
                for (Term &term : marks) {
                    const bool found = term.match == SearchTerms::Match::Whole ? token == term.utf8
                        : term.match == SearchTerms::Match::Prefix             ? token.startsWith(term.utf8)
                                                                               : token.contains(term.utf8);
                    if (found)
                        term.lines[line] = true;
                }
            });
        }
        start = end + 1;
    }

    QList<double> lineScores(lines.size(), 0.0);
    // A rare term outweighs a common one: found in one line it adds 1 there, found in four it adds
    // 0.25 to each. A term without a line adds nothing and never divides.
    for (const Term &term : marks) {
        const qsizetype marked = term.lines.count(true);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (term.lines[i])
                lineScores[i] += 1.0 / double(marked);
        }
    }
    // The first of equal lines wins, so a chunk in which no term is found again shows its first
    // line.
    const qsizetype best = std::max_element(lineScores.begin(), lineScores.end()) - lineScores.begin();

    const auto lineNumber = [&](qsizetype offset) { return isPDF ? row.line : row.line + offset; };
    SearchIndex::Hit hit;
    hit.source = source;
    hit.path = row.path;
    hit.line = lineNumber(best);
    hit.isPDF = isPDF;
    hit.heading = row.heading;
    hit.text = Graphemes::left(UnicodeSpace::trimmed(lines[best].toString()), hitTextCharacters);
    const qsizetype last = std::min(best + contextAfter, lines.size() - 1);
    // The window is clipped to the chunk: with the best line at offset 0 it covers offsets 0 to 3.
    // Blank lines are left out without widening it, and the context keeps its indentation, unlike
    // the hit's text.
    for (qsizetype i = std::max<qsizetype>(0, best - contextBefore); i <= last; ++i) {
        if (i == best || UnicodeSpace::trimmed(lines[i].toString()).isEmpty())
            continue;
        hit.context.append({lineNumber(i), Graphemes::left(lines[i].toString(), contextTextCharacters)});
    }
    hit.score = score;
    hit.coverage = coverage;
    return hit;
}

}  // namespace SearchRanking
