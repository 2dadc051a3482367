#include "graphemes.h"

#include <QTextBoundaryFinder>

namespace {

// Below U+0300 each character is a cluster of its own (CR LF aside): no combining marks and no
// surrogates, so most text is measured without the boundary finder.
bool simple(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x300 || (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n'))
            return false;
    }
    return true;
}

}  // namespace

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
    if (simple(text))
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
    if (text.size() <= n)
        return text;  // never more characters than code units
    if (simple(QStringView(text).first(n + 1)))
        return text.left(n);  // the character after the cut starts a cluster of its own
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
