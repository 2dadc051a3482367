#include "graphemes.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace Graphemes {

QList<qsizetype> boundaries(const QString &text, qsizetype limit)
{
    QList<qsizetype> result{0};
    if (text.isEmpty())
        return result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (limit < 0 || result.size() <= limit) {
        const qsizetype at = finder.toNextBoundary();
        if (at == -1)
            break;
        result.append(at);
    }
    return result;
}

qsizetype count(QStringView text)
{
    // Below U+0300 each character is a cluster of its own (CR LF aside): no combining marks and no
    // surrogates, so most text is counted without the boundary finder.
    const bool simple = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; });
    if (simple && !text.contains(u"\r\n"))
        return text.size();
    qsizetype n = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    while (finder.toNextBoundary() != -1)
        ++n;
    return n;
}

QString left(const QString &text, qsizetype n)
{
    if (n <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype at = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            return text;
        at = next;
    }
    return text.left(at);
}

}  // namespace Graphemes
