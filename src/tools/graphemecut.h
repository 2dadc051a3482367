#pragma once

#include <QString>

// A text cut to a number of user-perceived characters (extended grapheme clusters), so that a
// letter with its combining marks or an emoji sequence is never split.
struct GraphemeCut {
    QString head;            // the first `limit` characters, or the whole text
    qsizetype total = 0;     // characters in the whole text
    bool cut = false;        // true when characters were left out

    static GraphemeCut of(const QString &text, qsizetype limit);
};
