/*
 * Cuts a tool's text to the cap by whole characters and appends how many were dropped.
 */
#include "tooloutputcap.h"

#include "graphemes.h"

QString capToolOutput(const QString &text)
{
    if (text.size() <= kToolOutputCap)
        return text;  // fewer code units than the cap: fewer characters too
    const qsizetype total = Graphemes::count(text);
    if (total <= kToolOutputCap)
        return text;
    // 32,770 characters give the first 32,768 and a note of 2; the note comes on top of the cap.
    return Graphemes::left(text, kToolOutputCap) + QStringLiteral("\n\n… (truncated, ")
        + QString::number(total - kToolOutputCap)
        + QStringLiteral(" chars elided. Re-run with narrower params if you need more.)");
}
