/*
 * Tracks whether a text is inside a fenced code block, one line at a time. The state is the
 * opening fence's character and length, with length 0 meaning closed, so feed must see the lines
 * in order from the top. FencedCode::ranges runs a tracker of its own over a whole text and notes
 * where it opens and closes.
 */
#include "fencedcode.h"

namespace {

struct Fence {
    QChar character;
    qsizetype length = 0;
    QStringView rest;
};

Fence fenceAt(QStringView line)
{
    if (line.endsWith(u'\r'))
        line.chop(1);
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    if (i >= line.size() || (line[i] != u'`' && line[i] != u'~'))
        return {};
    const QChar c = line[i];
    qsizetype n = 0;
    while (i + n < line.size() && line[i + n] == c)
        ++n;
    if (n < 3)
        return {};
    return {c, n, line.mid(i + n)};
}

bool blank(QStringView text)
{
    for (QChar c : text) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

}  // namespace

bool FencedCode::feed(QStringView line)
{
    const Fence fence = fenceAt(line);
    if (m_fenceLength == 0) {
        // A backtick fence's info string may not hold a backtick (that is inline code).
        if (fence.length == 0 || (fence.character == u'`' && fence.rest.contains(u'`')))
            return false;
        m_fenceChar = fence.character;
        m_fenceLength = fence.length;
        return true;
    }
    // A block opened with four back quotes stays open at a line of three, at tildes and at a fence
    // with text behind it.
    if (fence.character == m_fenceChar && fence.length >= m_fenceLength && blank(fence.rest))
        m_fenceLength = 0;
    return true;
}

QList<FencedCode::Range> FencedCode::ranges(QStringView text)
{
    QList<Range> result;
    FencedCode tracker;
    qsizetype lineStart = 0;
    qsizetype openedAt = -1;
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        const bool last = lineEnd < 0;
        if (last)
            lineEnd = text.size();
        // Read before feed, which may change it: this tells an opening line from the later ones.
        const bool wasOpen = tracker.isOpen();
        if (tracker.feed(text.mid(lineStart, lineEnd - lineStart))) {
            if (!wasOpen)
                openedAt = lineStart;
            if (!tracker.isOpen()) {
                // The closing line's newline belongs to the range: "```\na\n```\nb" gives 0 to 10.
                result.append({openedAt, last ? lineEnd : lineEnd + 1});
                openedAt = -1;
            }
        }
        if (last)
            break;
        lineStart = lineEnd + 1;
    }
    if (openedAt >= 0)
        result.append({openedAt, text.size()});
    return result;
}

bool FencedCode::inAny(const QList<Range> &ranges, qsizetype position)
{
    for (const Range &range : ranges) {
        // Relies on the ranges being sorted by start.
        if (range.start > position)
            return false;
        if (range.contains(position))
            return true;
    }
    return false;
}
