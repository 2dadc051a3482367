#pragma once

#include "markdownruns.h"
#include "markdowntheme.h"
#include "renderoptions.h"
#include "styledtext.h"

#include <optional>

// Lays parsed Markdown out as one flat run of paragraphs: one paragraph per block, list items
// marked with a bullet or their number, bold and italic kept, everything else in the body font;
// then dims mentions of sources and links ticket ids.
class FlatAnswerLayout {
public:
    static StyledText build(const MarkdownRuns &runs, const MarkdownTheme &theme, const RenderOptions &options);

    // The text put before a block in a list: the number of the outermost list item in an
    // ordered outermost list ("3. "), otherwise a bullet ("•  ").
    static std::optional<QString> listItemPrefix(const MarkdownRuns &runs, int block);
};
