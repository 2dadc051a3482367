#include "graphemecut.h"

#include <QTextBoundaryFinder>

GraphemeCut GraphemeCut::of(const QString &text, qsizetype limit)
{
    GraphemeCut result;
    // One walk gives both the cut position and the count of what is left out.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype cutAt = text.size();
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0) {
        ++count;
        if (count == limit)
            cutAt = finder.position();
    }
    result.total = count;
    result.cut = count > limit;
    result.head = result.cut ? text.left(cutAt) : text;
    return result;
}
