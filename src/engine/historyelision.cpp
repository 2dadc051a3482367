#include "historyelision.h"

#include "graphemes.h"

namespace HistoryElision {

QString elide(const QString &text)
{
    // A character is at least one code unit, so a short text needs no counting.
    if (text.size() <= limit)
        return text;
    const QList<qsizetype> starts = Graphemes::boundaries(text, limit + 1);
    if (starts.size() <= limit + 1)
        return text;  // at most `limit` characters
    const qsizetype cutAt = starts.at(limit);
    const qsizetype omitted = Graphemes::count(text.mid(cutAt));
    return text.left(cutAt)
        + QStringLiteral("\n\n[Prior content elided \u2014 %1 chars omitted from history.]").arg(omitted);
}

}  // namespace HistoryElision
