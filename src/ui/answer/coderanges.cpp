/*
 * Finds the code in a text in two passes: FencedCode gives the fenced blocks, then inlineSpans
 * scans what lies between them for back-quoted spans. The scan moves forward only, stepping over
 * each fence and each closed span, so spans never overlap one another or a fence.
 */
#include "coderanges.h"

#include <algorithm>

namespace {

qsizetype runLength(QStringView text, qsizetype at)
{
    qsizetype n = 0;
    while (at + n < text.size() && text[at + n] == u'`')
        ++n;
    return n;
}

// Whether the line starting at `at` holds only spaces and tabs (a paragraph break).
bool blankLineAt(QStringView text, qsizetype at)
{
    for (qsizetype i = at; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n')
            return true;
        if (c != u' ' && c != u'\t' && c != u'\r')
            return false;
    }
    // The end of the text counts as blank too, so a final newline also ends the search.
    return true;
}

// Where a code span opened at `from` with `n` back quotes ends, or -1 when it is not closed
// before `limit` or the end of the paragraph.
qsizetype closingRun(QStringView text, qsizetype from, qsizetype n, qsizetype limit)
{
    qsizetype j = from;
    while (j < limit) {
        const QChar c = text[j];
        if (c == u'`') {
            const qsizetype m = runLength(text, j);
            // Only a run of equal length closes: in "``a`b``" the single back quote is skipped and
            // the span is 0 to 7.
            if (m == n)
                return j + m;
            j += m;
            continue;
        }
        if (c == u'\n' && blankLineAt(text, j + 1))
            return -1;
        ++j;
    }
    return -1;
}

}  // namespace

QList<FencedCode::Range> CodeRanges::inlineSpans(QStringView text, const QList<FencedCode::Range> &fences)
{
    QList<FencedCode::Range> spans;
    qsizetype fence = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (fence < fences.size() && i >= fences[fence].start) {
            i = std::max(i, fences[fence].end);
            ++fence;
            continue;
        }
        const qsizetype limit = fence < fences.size() ? fences[fence].start : text.size();
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size() && text[i + 1] == u'`') {
            i += 2;
            continue;
        }
        if (c != u'`') {
            ++i;
            continue;
        }
        const qsizetype n = runLength(text, i);
        const qsizetype end = closingRun(text, i + n, n, limit);
        if (end < 0) {
            // The whole unclosed run is skipped, so that a shorter part of it cannot open a span.
            i += n;
            continue;
        }
        spans.append({i, end});
        i = end;
    }
    return spans;
}

QList<FencedCode::Range> CodeRanges::of(QStringView text)
{
    const QList<FencedCode::Range> fences = FencedCode::ranges(text);
    QList<FencedCode::Range> all = fences + inlineSpans(text, fences);
    // The joined list has all fences first, so it needs sorting: FencedCode::inAny gives up at the
    // first range that begins after the position.
    std::sort(all.begin(), all.end(),
              [](const FencedCode::Range &a, const FencedCode::Range &b) { return a.start < b.start; });
    return all;
}
