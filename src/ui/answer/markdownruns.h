#pragma once

#include <QList>
#include <QString>

// Markdown parsed by cmark-gfm (tables, strikethrough, autolinks, tag filter, task lists) into
// runs of text, each with its inline attributes and the block that holds it. Raw HTML is
// omitted and images keep only their alternative text.
struct MarkdownRuns {
    struct Block {
        enum class Kind {
            Document,
            Paragraph,
            Heading,
            OrderedList,
            UnorderedList,
            ListItem,
            CodeBlock,
            BlockQuote,
            ThematicBreak,
            Table,
            TableRow,
            TableCell
        };
        Kind kind = Kind::Document;
        int parent = -1;  // index into blocks; -1 for the document
        int level = 0;  // heading level
        int ordinal = 0;  // list items: the number the item shows
        int row = 0;  // table rows and cells
        int column = 0;  // table cells
        bool header = false;  // table rows and cells of the header row
        int columns = 0;  // tables
    };

    struct Run {
        QString text;
        int block = 0;  // the innermost block; its identity is this index
        bool strong = false;
        bool emphasis = false;
        bool code = false;
        bool strike = false;
        QString link;
    };

    QList<Block> blocks;  // blocks[0] is the document
    QList<Run> runs;

    // Line breaks inside a block (hard breaks, lines of code) come out as U+2028.
    static MarkdownRuns parse(const QString &markdown);
};
