// The Markdown renderer in both layouts on arbitrary text.
#include "markdownrenderer.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

void check(const StyledText &text)
{
    for (const StyledBlock &block : text.blocks) {
        // The spans cover the block's text exactly, in order.
        qsizetype at = 0;
        // Each span must start where the last one ended: for a text of 5, spans (0, 2) and (2, 3)
        // move `at` to 2 and then 5. An empty text must have no spans, as a length of 0 is
        // refused.
        for (const StyledSpan &span : block.spans) {
            if (span.start != at || span.length <= 0)
                fail("spans leave a gap or overlap");
            at += span.length;
        }
        if (at != block.text.size())
            fail("spans do not cover the text");
        if (block.containers.size() > 8)
            fail("frames nested too deep");
        for (const StyledContainer &c : block.containers) {
            // Rows and columns count from 0, so a row equal to `rows` is already outside.
            if (c.kind == StyledContainer::Kind::Table && (c.row >= c.rows || c.column >= c.columns))
                fail("table cell outside its table");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString markdown = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const RenderOptions options{QStringLiteral("https://erp.example.com/")};
    // The result is read within this one expression, while what renderMarkdown() returned is still
    // alive.
    check(*renderMarkdown(markdown, options, MarkdownTheme::answer()));
    check(renderMarkdownUncached(markdown, options, MarkdownTheme::chat()));
    return 0;
}
