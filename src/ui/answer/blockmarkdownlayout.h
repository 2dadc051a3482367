#pragma once

#include "markdownruns.h"
#include "markdowntheme.h"
#include "styledtext.h"

// Lays parsed Markdown out block by block: headings, paragraphs, list items with their markers,
// quotes with a bar, code blocks on a tinted ground, tables as grids and thematic breaks.
class BlockMarkdownLayout {
public:
    static StyledText build(const MarkdownRuns &runs, const MarkdownTheme &theme);

    // Deeper frames and list levels are flattened into the last one kept, so that hostile
    // nesting cannot make the text document recurse without bound.
    static constexpr int maxFrameDepth = 8;
    static constexpr int maxListIndentLevels = 8;
};
