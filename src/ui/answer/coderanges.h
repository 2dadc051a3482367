#pragma once

#include "fencedcode.h"

#include <QList>
#include <QStringView>

// The places of a text that hold code: fenced blocks, and inline code spans outside them. The
// answer parsers take no typed-block tag from inside either, so a tag written as code stays text.
class CodeRanges {
public:
    // Sorted and disjoint, as FencedCode::inAny expects them.
    static QList<FencedCode::Range> of(QStringView text);

    // Inline code spans: a run of back quotes closed by the next run of the same length within
    // the paragraph (no blank line between), outside the given fenced blocks. An escaped back
    // quote opens nothing; a run that is never closed is literal text.
    static QList<FencedCode::Range> inlineSpans(QStringView text, const QList<FencedCode::Range> &fences);
};
