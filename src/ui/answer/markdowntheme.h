#pragma once

#include "styledtext.h"

#include <QString>
#include <array>

// How rendered Markdown looks. `answer()` is the flat style of stored answers (one run of
// paragraphs, dimmed source lines, linked ticket ids, code as in the chat); `chat()` lays out
// headings, quotes, code blocks, lists and tables as blocks; `tableCell()` is the inline text of one cell of an
// answer's table.
struct MarkdownTheme {
    enum class Layout { Flat, Blocks };

    struct Heading {
        qreal pointSize = 14;
        int weight = 600;
        qreal above = 0;
        qreal below = 0;
    };

    QString name;  // identifies the theme in the render cache
    Layout layout = Layout::Blocks;

    CharStyle body;
    CharStyle link;  // foreground and underline apply over the run's own style
    int strongWeight = 600;
    int strongItalicWeight = 700;
    bool drawStrike = true;
    CharStyle inlineCode;  // family, size, background and letter spacing apply
    qreal lineSpacing = 0;  // points added between lines of a paragraph
    qreal paragraphSpacing = 0;  // after each paragraph

    // Code blocks, on a tinted ground.
    CharStyle codeBlock;  // family, size, foreground and letter spacing apply
    QRgb codeBackground = 0;
    qreal codePadding = 10;
    qreal codeMargin = 6;
    qreal codeLineSpacing = 0;

    // Flat layout only.
    bool inlineOnly = false;  // block syntax (headings, lists, quotes, fences) reads as text
    bool dimSourceMentions = false;
    qreal dimmedPointSize = 11;
    QRgb dimmedForeground = 0;
    bool linkTicketIds = false;

    // Blocks layout only.
    std::array<Heading, 6> headings{};
    QRgb quoteBar = 0;
    qreal quoteBarWidth = 3;
    qreal quoteSpacing = 10;
    qreal quotePadding = 4;
    QRgb quoteForeground = 0;
    qreal listItemAbove = 6;
    qreal listIndent = 18;
    QRgb tableGrid = 0;
    qreal tablePadding = 6;
    QRgb ruleColor = 0;

    // A run of inline code, or the text of a code block, in the theme's code style.
    CharStyle inlineCodeStyle(CharStyle style) const;
    CharStyle codeBlockStyle(CharStyle style) const;
    // The frame around one code block.
    StyledContainer codeFrame(int id) const;

    static const MarkdownTheme &answer();
    static const MarkdownTheme &chat();
    // A table cell of an answer: inline Markdown only, at the cell's size.
    static const MarkdownTheme &tableCell();
    // The theme of the given name; the answer theme for any other name.
    static const MarkdownTheme &named(const QString &name);
};

// The panel's accent colour.
QRgb accentColor();
