#pragma once

#include "markdownruns.h"
#include "markdowntheme.h"
#include "renderoptions.h"
#include "styledtext.h"

#include <optional>

// Lays parsed Markdown out as one flat run of paragraphs: one paragraph per block, list items
// marked with a bullet or their number and indented by their depth, bold and italic kept, code
// blocks on their own ground, everything else in the body font; then dims mentions of sources and
// links ticket ids.
class FlatAnswerLayout {
public:
    static StyledText build(const MarkdownRuns &runs, const MarkdownTheme &theme, const RenderOptions &options);

    // The text put before a block in a list: the number of its own list item in an ordered list
    // ("3. "), otherwise a bullet ("•  "). Each level of a nested list is marked by its own list.
    static std::optional<QString> listItemPrefix(const MarkdownRuns &runs, int block);
    // How many list items enclose the block, at most the deepest level that is indented.
    static int listDepth(const MarkdownRuns &runs, int block);
};
