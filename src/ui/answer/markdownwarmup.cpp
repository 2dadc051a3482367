/*
 * Renders each non-empty answer whole and then in the pieces that parseBlocks and
 * MarkdownSegment::parse cut it into; the results are dropped, as the calls are made for the
 * render cache.
 */
#include "markdownwarmup.h"

#include "markdownrenderer.h"
#include "markdownsegment.h"
#include "responseblock.h"

void warmUpMarkdown(const QStringList &answers, const RenderOptions &options)
{
    for (const QString &answer : answers) {
        if (answer.isEmpty())
            continue;
        renderMarkdown(answer, options);
        for (const ResponseBlock &block : parseBlocks(answer)) {
            if (block.kind != ResponseBlock::Kind::Text) {
                renderMarkdown(block.content, options);
                continue;
            }
            for (const MarkdownSegment &segment : MarkdownSegment::parse(block.content)) {
                if (segment.kind != MarkdownSegment::Kind::Table) {
                    renderMarkdown(segment.text, options);
                    continue;
                }
                for (const QStringList &row : segment.rows) {
                    // The theme's name is part of what identifies a cached rendering, so cells
                    // have to be rendered with the cell theme here.
                    for (const QString &cell : row)
                        renderMarkdown(cell, options, MarkdownTheme::tableCell());
                }
            }
        }
    }
}

// The returned function calls options each time it runs, so it uses the settings of that moment;
// an empty function gives default RenderOptions.
MarkdownWarmUp markdownWarmUp(std::function<RenderOptions()> options)
{
    return [options = std::move(options)](const QStringList &answers) {
        warmUpMarkdown(answers, options ? options() : RenderOptions{});
    };
}
