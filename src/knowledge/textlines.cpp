/*
 * Cuts a text into views in one pass without copying it; the views point into the caller's text,
 * which must outlive them, and an empty text gives one empty line.
 */
#include "textlines.h"

namespace TextLines {

QList<QStringView> split(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c > u'\r' && c < u'\u0085')
            continue;  // most characters
        if (c == u'\n' || c == u'\r' || c == u'\u0085' || c == u'\u2028' || c == u'\u2029') {
            lines.append(text.sliced(start, i - start));
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    lines.append(text.sliced(start));
    return lines;
}

}  // namespace TextLines
