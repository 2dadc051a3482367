/*
 * Passes the text between fences through InlineMarkdown::toPlainText and copies each fenced range
 * unchanged, so that markers inside code survive.
 */
#include "markdowntoplaintext.h"

#include "fencedcode.h"
#include "inlinemarkdown.h"

QString markdownToPlainText(const QString &markdown)
{
    const QList<FencedCode::Range> fences = FencedCode::ranges(markdown);
    QString out;
    qsizetype at = 0;
    // The ranges have to come in text order without overlap, as `at` marks the end of the last
    // fence copied.
    for (const FencedCode::Range &fence : fences) {
        out += InlineMarkdown::toPlainText(markdown.mid(at, fence.start - at));
        out += QStringView(markdown).mid(fence.start, fence.end - fence.start);
        at = fence.end;
    }
    out += InlineMarkdown::toPlainText(markdown.mid(at));
    return out;
}
