/*
 * Trims text by moving two indexes inward past the characters isSpace accepts.
 */
#include "unicodespace.h"

namespace UnicodeSpace {

bool isSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text.at(begin)))
        ++begin;
    // In all-blank text begin has already reached end, so the result is empty.
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace UnicodeSpace
