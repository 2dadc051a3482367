#include "tooloutputcap.h"

#include "graphemecut.h"

QString capToolOutput(const QString &text)
{
    if (text.size() <= kToolOutputCap)
        return text;  // fewer code units than the cap: fewer characters too
    const GraphemeCut cut = GraphemeCut::of(text, kToolOutputCap);
    if (!cut.cut)
        return text;
    return cut.head + QStringLiteral("\n\n… (truncated, ") + QString::number(cut.total - kToolOutputCap)
           + QStringLiteral(" chars elided. Re-run with narrower params if you need more.)");
}
