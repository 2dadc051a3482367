#include "markdownchunks.h"

#include "fencedcode.h"

namespace {

bool isBlank(QStringView line)
{
    for (QChar c : line) {
        if (c != u' ' && c != u'\t' && c != u'\r')
            return false;
    }
    return true;
}

// A line that starts a block no earlier line can belong to: not indented, not a list item, quote
// or table row (those may continue what came before the blank line).
bool startsIndependentBlock(QStringView line)
{
    const QChar first = line.front();
    if (first == u' ' || first == u'\t' || first == u'>' || first == u'|')
        return false;
    if ((first == u'-' || first == u'*' || first == u'+') && line.size() > 1 && line[1] == u' ')
        return false;
    qsizetype digits = 0;
    while (digits < line.size() && line[digits].isDigit())
        ++digits;
    if (digits > 0 && digits < line.size() && (line[digits] == u'.' || line[digits] == u')'))
        return false;
    return true;
}

}  // namespace

QStringList MarkdownChunks::split(const QString &text, qsizetype minimumLength)
{
    QStringList chunks;
    qsizetype chunkStart = 0;
    qsizetype lineStart = 0;
    bool afterBlank = false;  // the line before was blank and outside fenced code
    FencedCode fence;
    for (qsizetype end = text.indexOf(u'\n'); end >= 0; end = text.indexOf(u'\n', lineStart)) {
        const QStringView line = QStringView(text).mid(lineStart, end - lineStart);
        if (fence.isOpen() || !isBlank(line)) {
            if (!fence.isOpen() && afterBlank && startsIndependentBlock(line)
                && lineStart - chunkStart >= minimumLength) {
                chunks.append(text.mid(chunkStart, lineStart - chunkStart));
                chunkStart = lineStart;
            }
            fence.feed(line);
            afterBlank = false;
        } else {
            afterBlank = true;
        }
        lineStart = end + 1;
    }
    if (chunkStart < text.size() || chunks.isEmpty())
        chunks.append(text.mid(chunkStart));
    return chunks;
}
