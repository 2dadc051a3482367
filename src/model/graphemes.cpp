#include "graphemes.h"

#include <QTextBoundaryFinder>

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

qsizetype count(const QString &text)
{
    if (text.isEmpty())
        return 0;
    qsizetype n = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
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
