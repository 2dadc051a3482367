#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <utility>

// Text as chat search compares it: folded for case, diacritics and character width ("Ｃａｆé" and
// "CAFE" both become "cafe"), without regard to the user's locale. Safe from any thread.
namespace SearchFolding {

// A folded text in UTF-8, with the places where its code points began in the text it was folded
// from, so that a hit in the folded text can be found again in the original.
struct FoldedText {
    QByteArray utf8;
    // (folded byte offset, original code-unit index) at code-point starts, in order; the first is
    // (0, 0), then one about every `markSpacing` folded bytes. None where the original was ASCII
    // throughout, so that offsets and indexes are the same.
    QList<std::pair<qsizetype, qsizetype>> marks;
    bool ascii = true;

    // The code-unit index in `original` (the text this was folded from) of the code point whose
    // folded form holds the byte at `offset`.
    qsizetype originalIndex(QStringView original, qsizetype offset) const;
};

inline constexpr qsizetype markSpacing = 512;

QString fold(QStringView text);
FoldedText foldText(QStringView text);
// The words of a text: folded, then split at every character that is neither a letter nor a
// number, empty pieces dropped.
QStringList tokenize(QStringView text);

}  // namespace SearchFolding
