/*
 * Takes the complete lines from feed() and the unterminated rest from finish(), so "a\nb" gives
 * "ab".
 */
#include "refusaltext.h"

#include "linesplitter.h"

QString refusalText(const QByteArray &body)
{
    LineSplitter lines;
    QByteArray joined;
    for (const QByteArray &line : lines.feed(body))
        joined += line;
    if (const auto last = lines.finish())
        joined += *last;
    return QString::fromUtf8(joined);
}
