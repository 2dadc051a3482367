/*
 * Folds text for searching and maps places in the folded text back to the original. fold yields a
 * QString, while foldText yields UTF-8 with sparse marks that pair a folded byte offset with an
 * original index; originalIndex walks on from the nearest mark. They share foldedNonAscii for code
 * points from 0x80 up, and the walk is right only as long as it counts the very bytes foldText
 * wrote.
 */
#include "searchfolding.h"

#include <QHash>

#include <algorithm>

namespace {

// Both forms are kept so that a cached code point needs no conversion: fold appends the text,
// foldText the bytes.
struct Folded {
    QString text;
    QByteArray utf8;
};

// One code point beyond ASCII, folded: compatibility decomposition (widths, ligatures, accented
// letters), combining marks dropped, then case folding. Cached per thread; the set of code points
// a user's chats hold is small.
const Folded &foldedNonAscii(char32_t codePoint)
{
    // One cache per thread needs no lock. An insertion may move the entries, so callers must
    // finish with the returned reference before the next call.
    thread_local QHash<char32_t, Folded> cache;
    if (const auto found = cache.constFind(codePoint); found != cache.constEnd())
        return *found;
    const QString decomposed = QString::fromUcs4(&codePoint, 1).normalized(QString::NormalizationForm_KD);
    QString kept;
    // "é" decomposes to "e" and U+0301, and dropping the mark leaves "e". A combining mark on its
    // own folds to nothing, so a result may be empty.
    for (const char32_t c : decomposed.toUcs4()) {
        if (QChar::category(c) != QChar::Mark_NonSpacing)
            kept.append(QString::fromUcs4(&c, 1));
    }
    kept = kept.toCaseFolded();
    return *cache.insert(codePoint, Folded{kept, kept.toUtf8()});
}

char asciiLower(char16_t c)
{
    return char(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c);
}

// Calls `emit(codePoint, start)` for each code point of `text`; a lone surrogate counts as one.
template <typename Emit>
void forEachCodePoint(QStringView text, Emit emit)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        const char16_t unit = text[i].unicode();
        // The third argument is the number of UTF-16 units taken: 2 for a whole pair, otherwise 1.
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            emit(QChar::surrogateToUcs4(unit, text[i + 1].unicode()), i, 2);
            i += 2;
        } else {
            emit(char32_t(unit), i, 1);
            ++i;
        }
    }
}

qsizetype foldedUtf8Size(char32_t codePoint)
{
    // Has to agree with what foldText appends for the same code point, or originalIndex drifts.
    return codePoint < 0x80 ? 1 : foldedNonAscii(codePoint).utf8.size();
}

}  // namespace

namespace SearchFolding {

QString fold(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c, qsizetype, qsizetype) {
        if (c < 0x80)
            folded.append(QChar(char16_t(asciiLower(char16_t(c)))));
        else
            folded.append(foldedNonAscii(c).text);
    });
    return folded;
}

FoldedText foldText(QStringView text)
{
    FoldedText folded;
    folded.utf8.reserve(text.size());
    // The mark at 0 gives originalIndex a starting point for offsets before the first spaced mark.
    QList<std::pair<qsizetype, qsizetype>> marks{{0, 0}};
    qsizetype nextMark = markSpacing;
    forEachCodePoint(text, [&](char32_t c, qsizetype start, qsizetype) {
        // Taken before the code point is appended, so a mark lies on a code point boundary in both
        // texts.
        if (folded.utf8.size() >= nextMark) {
            marks.append({folded.utf8.size(), start});
            nextMark = folded.utf8.size() + markSpacing;
        }
        if (c < 0x80) {
            folded.utf8.append(asciiLower(char16_t(c)));
        } else {
            folded.utf8.append(foldedNonAscii(c).utf8);
            folded.ascii = false;
        }
    });
    // In pure ASCII each unit folds to one byte, so offset and index are equal and no marks are
    // needed.
    if (!folded.ascii)
        folded.marks = std::move(marks);
    return folded;
}

qsizetype FoldedText::originalIndex(QStringView original, qsizetype offset) const
{
    if (ascii)
        return std::min(offset, original.size());
    // Finds the first mark beyond the offset; the one before it is the nearest start. With marks
    // {0, 0} and {1030, 1000}, offset 1040 starts at index 1000 with 1030 bytes counted.
    const auto after = std::upper_bound(marks.cbegin(), marks.cend(), offset,
                                        [](qsizetype value, const auto &mark) { return value < mark.first; });
    auto [folded, index] = after == marks.cbegin() ? std::pair<qsizetype, qsizetype>{0, 0} : *(after - 1);
    const qsizetype size = original.size();
    while (index < size) {
        const char16_t unit = original[index].unicode();
        const bool pair
            = QChar::isHighSurrogate(unit) && index + 1 < size && QChar::isLowSurrogate(original[index + 1].unicode());
        const char32_t c = pair ? QChar::surrogateToUcs4(unit, original[index + 1].unicode()) : char32_t(unit);
        folded += foldedUtf8Size(c);
        // The count now includes this code point, so the first to pass the offset holds that byte.
        // In "éa", folded to "ea", offset 1 is not passed by "é" (1 byte) but by "a" (2), giving
        // index 1.
        if (folded > offset)
            return index;
        index += pair ? 2 : 1;
    }
    // An offset at or past the folded end maps to the end of the original.
    return size;
}

QStringList tokenize(QStringView text)
{
    QStringList tokens;
    QString word;
    // The folded string is a temporary that lives until this whole call ends, so the view on it
    // stays valid throughout.
    forEachCodePoint(QStringView(fold(text)), [&](char32_t c, qsizetype, qsizetype) {
        if (QChar::isLetterOrNumber(c)) {
            word.append(QString::fromUcs4(&c, 1));
        } else if (!word.isEmpty()) {
            tokens.append(word);
            word.clear();
        }
    });
    // The last word may have no separator after it: "Café-Bar" gives "cafe" in the loop and "bar"
    // here.
    if (!word.isEmpty())
        tokens.append(word);
    return tokens;
}

}  // namespace SearchFolding
