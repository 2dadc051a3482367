#include "textfolding.h"

#include <QChar>
#include <QList>

namespace {

void appendFolded(char32_t c, QString &out)
{
    if (c < 0x80) {
        out.append(QChar(char16_t(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c)));
        return;
    }
    // "é" is "e" and a combining acute, whose accent is dropped below; "Ａ" is "A". Other
    // compatibility forms (ligatures, superscripts) stay as they are.
    const QChar::Decomposition tag = QChar::decompositionTag(c);
    if (tag == QChar::Canonical || tag == QChar::Wide || tag == QChar::Narrow) {
        for (const char32_t part : QChar::decomposition(c).toUcs4())
            appendFolded(part, out);
        return;
    }
    if (QChar::category(c) == QChar::Mark_NonSpacing)
        return;
    const char32_t folded = QChar::toCaseFolded(c);
    if (QChar::requiresSurrogates(folded)) {
        out.append(QChar(QChar::highSurrogate(folded)));
        out.append(QChar(QChar::lowSurrogate(folded)));
    } else {
        out.append(QChar(char16_t(folded)));
    }
}

}  // namespace

namespace TextFolding {

QString fold(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        appendFolded(c, out);
    }
    return out;
}

}  // namespace TextFolding
