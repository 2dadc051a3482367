#pragma once

#include <QList>
#include <QRgb>
#include <QString>

// Styled answer text as plain values, free of GUI objects, so that it can be built and cached
// on any thread. MarkdownDocumentWriter turns it into a text document on the GUI thread.
struct CharStyle {
    enum class Family { Body, Monospace };

    Family family = Family::Body;
    qreal pointSize = 14;
    int weight = 400;  // 400 regular, 600 semibold, 700 bold
    bool italic = false;
    bool strike = false;
    bool underline = false;
    QRgb foreground = 0xffffffff;
    QRgb background = 0;  // alpha 0: none
    qreal letterSpacing = 0;  // points, added to every character
    QString link;

    friend bool operator==(const CharStyle &, const CharStyle &) = default;
};

struct StyledSpan {
    qsizetype start = 0;  // in the block's text
    qsizetype length = 0;
    CharStyle style;

    friend bool operator==(const StyledSpan &, const StyledSpan &) = default;
};

struct BlockStyle {
    qreal topMargin = 0;
    qreal bottomMargin = 0;
    qreal leftIndent = 0;
    qreal lineSpacing = 0;  // points added between lines
    bool rule = false;  // a thematic break: the block draws a horizontal line
    QRgb ruleColor = 0;

    friend bool operator==(const BlockStyle &, const BlockStyle &) = default;
};

// A frame around blocks: a quote (a bar beside its content), a code block, or one cell of a table.
struct StyledContainer {
    enum class Kind { Quote, Code, Table };

    Kind kind = Kind::Quote;
    int id = 0;  // the same for every block of one container
    int row = 0;  // tables: the cell that holds the block
    int column = 0;
    int rows = 0;  // tables
    int columns = 0;
    qreal padding = 0;
    qreal topMargin = 0;
    qreal bottomMargin = 0;
    qreal leftMargin = 0;  // code: how far the frame stands in
    qreal spacing = 0;  // quotes: between the bar and the content
    qreal barWidth = 0;  // quotes
    QRgb barColor = 0;  // quotes: the bar; tables: the grid lines
    QRgb background = 0;

    bool sameFrame(const StyledContainer &other) const
    {
        return kind == other.kind && id == other.id;
    }
    friend bool operator==(const StyledContainer &, const StyledContainer &) = default;
};

struct StyledBlock {
    QString text;  // U+2028 breaks a line inside the block
    QList<StyledSpan> spans;  // cover the text, in order
    BlockStyle style;
    QList<StyledContainer> containers;  // outermost first

    friend bool operator==(const StyledBlock &, const StyledBlock &) = default;
};

struct StyledText {
    QList<StyledBlock> blocks;

    // The blocks joined with "\n", line breaks inside blocks as "\n".
    QString plainText() const;
    // A readable listing of blocks and spans, for golden files and test failures.
    QString describe() const;

    friend bool operator==(const StyledText &, const StyledText &) = default;
};
