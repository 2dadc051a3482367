/*
 * Turns Markdown into a flat list of styled runs and a list of blocks linked by parent index.
 * MarkdownRuns::parse has cmark-gfm build a syntax tree, then sends the iterator's enter and exit
 * events to a Walker. The Walker keeps a stack of open blocks and counts of open inline styles,
 * and copies that state into a new run at each piece of text. The exit of a container has to undo
 * exactly what its enter pushed or counted, or the nodes after it get the wrong style or parent.
 */
#include "markdownruns.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <memory>

namespace {

constexpr QChar lineSeparator(0x2028);

struct ParserDeleter {
    void operator()(cmark_parser *p) const
    {
        cmark_parser_free(p);
    }
};
struct NodeDeleter {
    void operator()(cmark_node *n) const
    {
        cmark_node_free(n);
    }
};
struct IterDeleter {
    void operator()(cmark_iter *i) const
    {
        cmark_iter_free(i);
    }
};

QString literal(cmark_node *node)
{
    const char *text = cmark_node_get_literal(node);
    return text ? QString::fromUtf8(text) : QString();
}

bool isType(cmark_node *node, const char *name)
{
    const char *type = cmark_node_get_type_string(node);
    return type && qstrcmp(type, name) == 0;
}

class Walker {
public:
    // Appends the document as blocks[0] and puts its index at the bottom of the stack, so
    // m_stack.last() is valid from the start.
    explicit Walker(MarkdownRuns &out) : m_out(out)
    {
        m_out.blocks.append(MarkdownRuns::Block{});
        m_stack.append(0);
    }

    void enter(cmark_node *node)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
            push(MarkdownRuns::Block::Kind::Paragraph);
            return;
        case CMARK_NODE_HEADING:
            push(MarkdownRuns::Block::Kind::Heading).level = cmark_node_get_heading_level(node);
            return;
        case CMARK_NODE_LIST:
            if (cmark_node_get_list_type(node) == CMARK_ORDERED_LIST) {
                push(MarkdownRuns::Block::Kind::OrderedList);
                // Each list has its own counter, so a nested list leaves the outer numbering
                // alone. A list that starts at 3 numbers its items 3, 4, 5.
                m_nextOrdinal.append(cmark_node_get_list_start(node));
            } else {
                push(MarkdownRuns::Block::Kind::UnorderedList);
                m_nextOrdinal.append(1);
            }
            return;
        case CMARK_NODE_ITEM:
            enterItem(node);
            return;
        case CMARK_NODE_BLOCK_QUOTE:
            push(MarkdownRuns::Block::Kind::BlockQuote);
            return;
        case CMARK_NODE_CODE_BLOCK: {
            QString code = literal(node);
            // cmark ends the literal of a code block with a newline; that one is removed so that
            // no empty last line shows.
            if (code.endsWith(u'\n'))
                code.chop(1);
            code.replace(u'\n', lineSeparator);
            // Added but not pushed: a code block is a leaf, for which the iterator sends no exit
            // event, so nothing would pop it.
            const int block = add(MarkdownRuns::Block::Kind::CodeBlock);
            appendRun(code, block);
            return;
        }
        case CMARK_NODE_THEMATIC_BREAK: {
            // A run without text, so that block layouts can draw the line.
            MarkdownRuns::Run run;
            // Goes into the list directly because appendRun drops empty text.
            run.block = add(MarkdownRuns::Block::Kind::ThematicBreak);
            m_out.runs.append(run);
            return;
        }
        case CMARK_NODE_HTML_BLOCK:
        case CMARK_NODE_HTML_INLINE:
            return;  // raw HTML is omitted
        case CMARK_NODE_TEXT:
            appendRun(literal(node));
            return;
        case CMARK_NODE_CODE:
            ++m_code;
            appendRun(literal(node));
            --m_code;
            return;
        case CMARK_NODE_SOFTBREAK:
            appendRun(QStringLiteral(" "));
            return;
        case CMARK_NODE_LINEBREAK:
            appendRun(QString(lineSeparator));
            return;
        case CMARK_NODE_EMPH:
            // Counted rather than flagged, so that leaving an inner emphasis does not end the
            // outer one: nested levels go 1, 2, 1, 0.
            ++m_emphasis;
            return;
        case CMARK_NODE_STRONG:
            ++m_strong;
            return;
        case CMARK_NODE_LINK: {
            const char *url = cmark_node_get_url(node);
            m_links.append(url ? QString::fromUtf8(url) : QString());
            return;
        }
        case CMARK_NODE_IMAGE:
            ++m_image;  // remote images are never loaded: only the alternative text shows
            return;
        default:
            break;
        }
        // The node types of extensions are assigned at run time and cannot be case labels, so
        // their type strings are compared instead.
        enterExtension(node);
    }

    void exit(cmark_node *node)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
        case CMARK_NODE_HEADING:
        case CMARK_NODE_BLOCK_QUOTE:
        case CMARK_NODE_ITEM:
            pop();
            return;
        case CMARK_NODE_LIST:
            pop();
            m_nextOrdinal.removeLast();
            return;
        case CMARK_NODE_EMPH:
            --m_emphasis;
            return;
        case CMARK_NODE_STRONG:
            --m_strong;
            return;
        case CMARK_NODE_LINK:
            m_links.removeLast();
            return;
        case CMARK_NODE_IMAGE:
            --m_image;
            return;
        default:
            break;
        }
        if (isType(node, "strikethrough"))
            --m_strike;
        else if (isType(node, "table") || isType(node, "table_row") || isType(node, "table_header")
                 || isType(node, "table_cell") || isType(node, "tasklist"))
            pop();
    }

private:
    // The returned reference points into m_out.blocks and may dangle after the next append, so
    // callers set its fields at once.
    MarkdownRuns::Block &push(MarkdownRuns::Block::Kind kind)
    {
        const int index = add(kind);
        m_stack.append(index);
        return m_out.blocks[index];
    }

    int add(MarkdownRuns::Block::Kind kind)
    {
        MarkdownRuns::Block block;
        block.kind = kind;
        block.parent = m_stack.last();
        m_out.blocks.append(block);
        return int(m_out.blocks.size() - 1);
    }

    void pop()
    {
        // The document stays at the bottom, so the stack is never empty when its last entry is
        // read.
        if (m_stack.size() > 1)
            m_stack.removeLast();
    }

    void enterItem(cmark_node *node)
    {
        MarkdownRuns::Block &item = push(MarkdownRuns::Block::Kind::ListItem);
        if (!m_nextOrdinal.isEmpty())
            item.ordinal = m_nextOrdinal.last()++;
        // The marker is held back here and goes out with the item's first text, in the block of
        // that text, which may be a paragraph inside the item.
        if (isType(node, "tasklist"))
            m_taskMarker = cmark_gfm_extensions_get_tasklist_item_checked(node) ? QStringLiteral("[x] ")
                                                                                : QStringLiteral("[ ] ");
    }

    void enterExtension(cmark_node *node)
    {
        if (isType(node, "strikethrough")) {
            ++m_strike;
        } else if (isType(node, "tasklist")) {
            enterItem(node);
        } else if (isType(node, "table")) {
            push(MarkdownRuns::Block::Kind::Table).columns = int(cmark_gfm_extensions_get_table_columns(node));
            // Row and column are raised before use, so -1 makes the header row 0, the first body
            // row 1 and the first cell of a row column 0.
            m_row = -1;
        } else if (isType(node, "table_row") || isType(node, "table_header")) {
            ++m_row;
            m_column = -1;
            MarkdownRuns::Block &row = push(MarkdownRuns::Block::Kind::TableRow);
            row.row = m_row;
            row.header = isType(node, "table_header");
        } else if (isType(node, "table_cell")) {
            // Read before push, which puts the cell on top of the stack in place of its row.
            const bool header = m_out.blocks[m_stack.last()].header;
            MarkdownRuns::Block &cell = push(MarkdownRuns::Block::Kind::TableCell);
            cell.row = m_row;
            cell.column = ++m_column;
            cell.header = header;
        }
    }

    void appendRun(const QString &text, int block = -1)
    {
        if (text.isEmpty())
            return;
        MarkdownRuns::Run run;
        // Code blocks pass their own index because they are not on the stack.
        run.block = block >= 0 ? block : m_stack.last();
        // The marker gets a run of its own before any style is set, so bold or linked item text
        // leaves it plain.
        if (!m_taskMarker.isEmpty()) {
            run.text = m_taskMarker;
            m_out.runs.append(run);
            m_taskMarker.clear();
        }
        run.text = text;
        run.strong = m_strong > 0;
        run.emphasis = m_emphasis > 0;
        run.code = m_code > 0;
        run.strike = m_strike > 0;
        // Alternative text gets no link, even when the image stands inside one.
        if (m_image == 0 && !m_links.isEmpty())
            run.link = m_links.last();
        m_out.runs.append(run);
    }

    MarkdownRuns &m_out;
    QList<int> m_stack;
    QList<int> m_nextOrdinal;
    QList<QString> m_links;
    QString m_taskMarker;
    int m_strong = 0;
    int m_emphasis = 0;
    int m_code = 0;
    int m_strike = 0;
    int m_image = 0;
    int m_row = -1;
    int m_column = -1;
};

}  // namespace

MarkdownRuns MarkdownRuns::parse(const QString &markdown)
{
    // Must come before the lookups below, which find an extension once it is registered; one that
    // is not found is left out.
    cmark_gfm_core_extensions_ensure_registered();
    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    for (const char *name : {"table", "strikethrough", "autolink", "tagfilter", "tasklist"}) {
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    // The parser takes a length in bytes, which differs from the QString's size outside ASCII: "é"
    // is one QChar but two bytes.
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser.get(), utf8.constData(), size_t(utf8.size()));
    std::unique_ptr<cmark_node, NodeDeleter> document(cmark_parser_finish(parser.get()));

    MarkdownRuns result;
    // The result has no blocks here, since the Walker that adds the document has not been built
    // yet.
    if (!document)
        return result;
    Walker walker(result);
    // Declared after the document and so freed before it; the iterator points into that tree.
    std::unique_ptr<cmark_iter, IterDeleter> iter(cmark_iter_new(document.get()));
    for (cmark_event_type event = cmark_iter_next(iter.get()); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iter.get())) {
        cmark_node *node = cmark_iter_get_node(iter.get());
        if (event == CMARK_EVENT_ENTER) {
            if (node != document.get())
                walker.enter(node);
        } else if (event == CMARK_EVENT_EXIT && node != document.get()) {
            walker.exit(node);
        }
    }
    return result;
}
