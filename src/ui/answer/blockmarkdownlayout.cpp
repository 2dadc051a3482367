/*
 * Turns the parsed runs into styled blocks in one pass. The constructor counts the rows of each
 * table first, since a cell's frame has to state the table's full size. Then build walks the runs:
 * startBlock opens an output block with its frames, margins and list marker, and appendText adds
 * the text to the block opened last. The builder gathers its output and the items already marked
 * as it goes, so one instance serves one build.
 */
#include "blockmarkdownlayout.h"

#include "linkpolicy.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

using Block = MarkdownRuns::Block;
using Kind = Block::Kind;

class Builder {
public:
    Builder(const MarkdownRuns &runs, const MarkdownTheme &theme) : m_runs(runs), m_theme(theme)
    {
        for (const Block &block : runs.blocks) {
            // Row indexes 0, 1 and 2 leave 3 here, whatever order the rows come in.
            if (block.kind == Kind::TableRow)
                m_tableRows[block.parent] = std::max(m_tableRows.value(block.parent), block.row + 1);
        }
    }

    StyledText build()
    {
        int current = -1;
        for (const MarkdownRuns::Run &run : m_runs.runs) {
            if (run.block != current) {
                current = run.block;
                startBlock(current);
            }
            appendText(run.text, runStyle(run));
        }
        if (!m_out.blocks.isEmpty())
            m_out.blocks.last().style.bottomMargin = 0;
        return m_out;
    }

private:
    CharStyle blockCharStyle(int index) const
    {
        const Block &block = m_runs.blocks[index];
        CharStyle style = m_theme.body;
        if (block.kind == Kind::CodeBlock) {
            style = m_theme.codeBlockStyle(style);
        } else if (block.kind == Kind::Heading) {
            // Levels outside 1 to 6 take the nearest heading: level 0 reads entry 0 and level 9
            // reads entry 5.
            const MarkdownTheme::Heading &h = m_theme.headings[std::clamp(block.level, 1, 6) - 1];
            style.pointSize = h.pointSize;
            style.weight = h.weight;
        } else if (block.kind == Kind::TableCell && block.header) {
            style.weight = m_theme.strongWeight;
        }
        if (block.kind != Kind::CodeBlock && insideQuote(index))
            style.foreground = m_theme.quoteForeground;
        return style;
    }

    bool insideQuote(int index) const
    {
        // Index 0 ends the walk: it stands for no enclosing block, and the parent links lead up to
        // it.
        for (int b = m_runs.blocks[index].parent; b > 0; b = m_runs.blocks[b].parent) {
            if (m_runs.blocks[b].kind == Kind::BlockQuote)
                return true;
        }
        return false;
    }

    CharStyle runStyle(const MarkdownRuns::Run &run) const
    {
        CharStyle style = blockCharStyle(run.block);
        if (run.code)
            style = m_theme.inlineCodeStyle(style);
        // The larger weight wins, so strong text inside a heading never turns lighter than the
        // heading.
        if (run.strong)
            style.weight = std::max(style.weight, run.emphasis ? m_theme.strongItalicWeight : m_theme.strongWeight);
        if (run.emphasis)
            style.italic = true;
        style.strike = m_theme.drawStrike && run.strike;
        // Links come last so that their colour replaces whatever foreground was set before, such
        // as a quote's; a target the policy refuses keeps the style of ordinary text.
        if (!run.link.isEmpty() && LinkPolicy::isLinkable(QUrl(run.link))) {
            style.link = run.link;
            style.foreground = m_theme.link.foreground;
            style.underline = m_theme.link.underline;
        }
        return style;
    }

    void startBlock(int index)
    {
        const Block &block = m_runs.blocks[index];
        StyledBlock out;
        QList<StyledContainer> frames;
        int listDepth = 0;
        int nearestItem = -1;
        int nearestList = -1;
        // The walk goes from the block itself outwards. Prepending therefore leaves the outermost
        // frame first, and the first item and list met are the innermost ones.
        for (int b = index; b > 0; b = m_runs.blocks[b].parent) {
            const Block &entry = m_runs.blocks[b];
            switch (entry.kind) {
            case Kind::BlockQuote:
                frames.prepend(quoteFrame(b));
                break;
            case Kind::CodeBlock:
                frames.prepend(m_theme.codeFrame(b));
                break;
            case Kind::TableCell:
                frames.prepend(tableFrame(entry));
                break;
            case Kind::ListItem:
                ++listDepth;
                if (nearestItem < 0)
                    nearestItem = b;
                break;
            case Kind::OrderedList:
            case Kind::UnorderedList:
                if (nearestList < 0)
                    nearestList = b;
                break;
            default:
                break;
            }
        }
        // With the outermost frame first, cutting the end drops the innermost: ten nested quotes
        // keep the outer eight.
        if (frames.size() > BlockMarkdownLayout::maxFrameDepth)
            frames.resize(BlockMarkdownLayout::maxFrameDepth);
        out.containers = frames;

        BlockStyle &style = out.style;
        style.lineSpacing = block.kind == Kind::CodeBlock ? m_theme.codeLineSpacing : m_theme.lineSpacing;
        if (block.kind == Kind::Heading) {
            const MarkdownTheme::Heading &h = m_theme.headings[std::clamp(block.level, 1, 6) - 1];
            style.topMargin = h.above;
            style.bottomMargin = h.below;
        } else if (block.kind == Kind::Paragraph) {
            style.bottomMargin = m_theme.paragraphSpacing;
        } else if (block.kind == Kind::ThematicBreak) {
            style.rule = true;
            style.ruleColor = m_theme.ruleColor;
            style.bottomMargin = m_theme.paragraphSpacing;
        }
        style.leftIndent = std::min(listDepth, BlockMarkdownLayout::maxListIndentLevels) * m_theme.listIndent;
        // Only the first block laid out for an item carries its marker; a second paragraph of that
        // item gets the same indent without one.
        if (nearestItem >= 0 && !m_markedItems.contains(nearestItem)) {
            m_markedItems.insert(nearestItem);
            style.topMargin = std::max(style.topMargin, m_theme.listItemAbove);
            const bool ordered = nearestList >= 0 && m_runs.blocks[nearestList].kind == Kind::OrderedList;
            const QString marker = ordered ? QString::number(m_runs.blocks[nearestItem].ordinal) + QStringLiteral(". ")
                                           : QStringLiteral("\u2022 ");
            // The block has to be in the output before the marker is added, because appendText
            // writes to the last block there.
            m_out.blocks.append(out);
            appendText(marker, blockCharStyle(index));
            return;
        }
        m_out.blocks.append(out);
    }

    StyledContainer quoteFrame(int id) const
    {
        StyledContainer c;
        c.kind = StyledContainer::Kind::Quote;
        c.id = id;
        c.barColor = m_theme.quoteBar;
        c.barWidth = m_theme.quoteBarWidth;
        c.spacing = m_theme.quoteSpacing;
        c.topMargin = m_theme.quotePadding;
        c.bottomMargin = m_theme.quotePadding;
        return c;
    }

    StyledContainer tableFrame(const Block &cell) const
    {
        // A cell's parent is its row and the row's parent is the table; the table's index is the
        // id that the frames of its cells share.
        const int row = cell.parent;
        const int table = row > 0 ? m_runs.blocks[row].parent : 0;
        StyledContainer c;
        c.kind = StyledContainer::Kind::Table;
        c.id = table;
        c.row = cell.row;
        c.column = cell.column;
        c.rows = m_tableRows.value(table, 1);
        // A cell beyond the declared width raises the count in its own frame: column index 3 in a
        // table of 3 columns gives 4, so the index stays below the count.
        c.columns = std::max(m_runs.blocks[table].columns, cell.column + 1);
        c.barColor = m_theme.tableGrid;
        c.padding = m_theme.tablePadding;
        c.bottomMargin = m_theme.paragraphSpacing;
        return c;
    }

    void appendText(const QString &text, const CharStyle &style)
    {
        if (m_out.blocks.isEmpty())
            return;
        StyledBlock &block = m_out.blocks.last();
        // Equal neighbouring styles share a span: the marker "1. " followed by "abc" in the same
        // style is one span of length 6.
        if (!block.spans.isEmpty() && block.spans.last().style == style)
            block.spans.last().length += text.size();
        else if (!text.isEmpty())
            block.spans.append({block.text.size(), text.size(), style});
        block.text += text;
    }

    const MarkdownRuns &m_runs;
    const MarkdownTheme &m_theme;
    QHash<int, int> m_tableRows;
    QSet<int> m_markedItems;
    StyledText m_out;
};

}  // namespace

StyledText BlockMarkdownLayout::build(const MarkdownRuns &runs, const MarkdownTheme &theme)
{
    return Builder(runs, theme).build();
}
