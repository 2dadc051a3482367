/*
 * Turns styled blocks into the contents of a QTextDocument through a single moving cursor. For
 * each block the Writer first closes and opens containers until they match the block's own, then
 * writes a rule, empty code lines or formatted spans. Quotes, code blocks and tables all become
 * text tables, so leaving one is the same step for each. The m_fresh flag carries over between
 * these steps whether the cursor already stands in an empty block, which keeps stray empty
 * paragraphs out.
 */
#include "markdowndocumentwriter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <cmath>

namespace {

// Breaks a line inside a block without starting a new block.
constexpr QChar lineSeparator(0x2028);

QColor colour(QRgb rgba)
{
    return QColor::fromRgba(rgba);
}

// Maps a span's style to Qt's format. The font families are looked up once, at the first call, and
// kept for the life of the process.
QTextCharFormat charFormat(const CharStyle &style)
{
    static const QStringList body = QFontDatabase::systemFont(QFontDatabase::GeneralFont).families();
    static const QStringList mono = QFontDatabase::systemFont(QFontDatabase::FixedFont).families();
    QTextCharFormat f;
    f.setFontFamilies(style.family == CharStyle::Family::Monospace ? mono : body);
    // The size is applied in pixels, whatever the field's name, and rounded to a whole number:
    // 13.6 becomes 14.
    f.setProperty(QTextFormat::FontPixelSize, int(std::lround(style.pointSize)));
    f.setFontWeight(style.weight);
    f.setFontItalic(style.italic);
    f.setFontStrikeOut(style.strike);
    f.setFontUnderline(style.underline);
    f.setForeground(colour(style.foreground));
    // A fully transparent background is left unset, so that the ground behind the text shows
    // through.
    if (qAlpha(style.background) != 0)
        f.setBackground(colour(style.background));
    if (style.letterSpacing != 0) {
        f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        f.setFontLetterSpacing(style.letterSpacing);
    }
    if (!style.link.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(style.link);
    }
    return f;
}

QTextBlockFormat blockFormat(const BlockStyle &style)
{
    QTextBlockFormat f;
    f.setTopMargin(style.topMargin);
    f.setBottomMargin(style.bottomMargin);
    f.setLeftMargin(style.leftIndent);
    // LineDistanceHeight adds this much to the normal distance between lines; zero keeps the
    // default height.
    if (style.lineSpacing != 0)
        f.setLineHeight(style.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    return f;
}

// Writes one text and is then discarded. It expects an empty document, since m_fresh starts as
// true and code numbering starts at 0.
class Writer {
public:
    Writer(QTextDocument *document, bool withFrames) : m_cursor(document), m_withFrames(withFrames) {}

    void write(const StyledText &text)
    {
        // Groups all insertions into one change, so the layout is told once, at endEditBlock().
        m_cursor.beginEditBlock();
        for (const StyledBlock &block : text.blocks) {
            if (m_withFrames)
                enterFrames(block.containers);
            if (block.style.rule) {
                insertRule(block.style);
                continue;
            }
            // A new document, a newly entered cell and the spot after a table already offer an
            // empty block. Inserting another there would leave a blank paragraph above the text.
            if (m_fresh)
                m_cursor.setBlockFormat(blockFormat(block.style));
            else
                m_cursor.insertBlock(blockFormat(block.style));
            m_fresh = false;
            // Gives the block itself the first span's font, so that a line without text still has
            // the right height.
            if (!block.spans.isEmpty())
                m_cursor.setBlockCharFormat(charFormat(block.spans.first().style));
            // Only separators are written: code with two of them takes three empty lines, as high
            // as the real code because they use the same font.
            if (m_withFrames && !m_open.isEmpty() && m_open.last().frame.kind == StyledContainer::Kind::Code) {
                // The code's lines, empty: the code block's view shows them.
                m_cursor.insertText(QString(block.text.count(lineSeparator), lineSeparator),
                                    m_cursor.blockCharFormat());
                continue;
            }
            for (const StyledSpan &span : block.spans)
                m_cursor.insertText(block.text.mid(span.start, span.length), charFormat(span.style));
        }
        m_cursor.endEditBlock();
    }

private:
    // An open container and its table. The table belongs to the document; this is only a pointer
    // to it.
    struct Open {
        StyledContainer frame;
        QTextTable *table = nullptr;
    };

    // Keeps the outer containers shared with the previous block, closes the rest from the inside
    // out and opens the new ones from the outside in. Going from quote and code to the same quote
    // and a table closes the code, keeps the quote and opens the table. An empty list closes
    // everything.
    void enterFrames(const QList<StyledContainer> &frames)
    {
        qsizetype common = 0;
        while (common < m_open.size() && common < frames.size() && m_open[common].frame.sameFrame(frames[common]))
            ++common;
        while (m_open.size() > common)
            leaveFrame();
        // The same table, another cell.
        if (common > 0 && common == frames.size()) {
            // All wanted containers are open already, so a table needs only a move to the cell the
            // block names.
            Open &last = m_open.last();
            const StyledContainer &next = frames[common - 1];
            if (last.frame.kind == StyledContainer::Kind::Table
                && (last.frame.row != next.row || last.frame.column != next.column)) {
                moveToCell(last.table, next);
                last.frame = next;
            }
        }
        for (qsizetype i = common; i < frames.size(); ++i)
            enterFrame(frames[i]);
    }

    // A thin table with a tinted ground: a horizontal line in the colour of the style.
    void insertRule(const BlockStyle &style)
    {
        QTextTableFormat f;
        f.setBorder(0);
        f.setCellSpacing(0);
        f.setCellPadding(0);
        // Rules keep at least 8 pixels of space: a margin of 0 becomes 8, one of 12 stays.
        f.setTopMargin(qMax(style.topMargin, 8.0));
        f.setBottomMargin(qMax(style.bottomMargin, 8.0));
        f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        f.setHeight(QTextLength(QTextLength::FixedLength, 1));
        f.setBackground(colour(style.ruleColor));
        QTextTable *table = m_cursor.insertTable(1, 1, f);
        QTextCursor cell = table->cellAt(0, 0).firstCursorPosition();
        QTextCharFormat tiny;
        // The cell holds an empty line whose normal font would stretch the table; a tiny font and
        // a fixed line height keep it one pixel high.
        tiny.setProperty(QTextFormat::FontPixelSize, 1);
        cell.setBlockCharFormat(tiny);
        QTextBlockFormat flat;
        flat.setLineHeight(1, QTextBlockFormat::FixedHeight);
        cell.setBlockFormat(flat);
        // One step past the table's last position is the block that follows the table.
        m_cursor = table->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextCharacter);
        m_fresh = m_cursor.block().length() <= 1;
    }

    // Puts the cursor behind the innermost table. Block length counts the separator, so 1 means
    // the block there is empty and can be reused.
    void leaveFrame()
    {
        const Open open = m_open.takeLast();
        m_cursor = open.table->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextCharacter);
        m_fresh = m_cursor.block().length() <= 1;
    }

    void moveToCell(QTextTable *table, const StyledContainer &frame)
    {
        const QTextTableCell cell = table->cellAt(frame.row, frame.column);
        // A cell outside the table is invalid; the cursor then stays where it was.
        if (cell.isValid())
            m_cursor = cell.firstCursorPosition();
        m_fresh = m_cursor.block().length() <= 1;
    }

    // Inserts the container's table at the cursor, moves into the cell that takes the content and
    // records it in m_open.
    void enterFrame(const StyledContainer &frame)
    {
        QTextTableFormat f;
        f.setBorder(0);
        f.setCellSpacing(0);
        f.setTopMargin(frame.topMargin);
        f.setBottomMargin(frame.bottomMargin);
        f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        QTextTable *table = nullptr;
        switch (frame.kind) {
        case StyledContainer::Kind::Quote: {
            // A bar, a gap and the content: cell padding is not honoured everywhere.
            f.setCellPadding(0);
            f.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, frame.barWidth),
                                         QTextLength(QTextLength::FixedLength, frame.spacing),
                                         QTextLength(QTextLength::VariableLength, 0)});
            table = m_cursor.insertTable(1, 3, f);
            QTextTableCell bar = table->cellAt(0, 0);
            QTextTableCellFormat barFormat = bar.format().toTableCellFormat();
            barFormat.setBackground(colour(frame.barColor));
            bar.setFormat(barFormat);
            // The content goes into the third column; the bar and the gap stay empty.
            m_cursor = table->cellAt(0, 2).firstCursorPosition();
            break;
        }
        case StyledContainer::Kind::Code:
            f.setCellPadding(frame.padding);
            f.setLeftMargin(frame.leftMargin);
            // The first code block gets 0, the next 1; MarkdownDocument finds the frame of each
            // code block by this number.
            f.setProperty(MarkdownDocumentWriter::codeBlockProperty, m_codeBlocks++);
            // The code block's view draws the ground, under the code it scrolls.
            f.setProperty(MarkdownDocumentWriter::codeGroundProperty, colour(frame.background));
            table = m_cursor.insertTable(1, 1, f);
            m_cursor = table->cellAt(0, 0).firstCursorPosition();
            break;
        case StyledContainer::Kind::Table:
            f.setBorder(1);
            f.setBorderBrush(colour(frame.barColor));
            f.setBorderCollapse(true);
            f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            f.setCellPadding(frame.padding);
            // Undoes the full width set above, so the table is only as wide as its columns need.
            f.setWidth(QTextLength());
            // At least one row and column, because the cursor needs a cell to move to.
            table = m_cursor.insertTable(std::max(frame.rows, 1), std::max(frame.columns, 1), f);
            moveToCell(table, frame);
            break;
        }
        m_open.append({frame, table});
        m_fresh = true;
    }

    QTextCursor m_cursor;
    const bool m_withFrames;
    int m_codeBlocks = 0;
    // The containers around the cursor, outermost first.
    QList<Open> m_open;
    bool m_fresh = true;  // the cursor stands in an empty block the next block may take
};

}  // namespace

void MarkdownDocumentWriter::write(QTextDocument *document, const StyledText &text)
{
    // Clearing leaves a single empty block, which the Writer's first block takes over.
    document->clear();
    Writer(document, true).write(text);
}

void MarkdownDocumentWriter::writeUnwrapped(QTextDocument *document, const StyledText &text)
{
    document->clear();
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    // Tab stops are measured in the first span's font: a space 8 pixels wide gives a stop every
    // 32. Without a span the document's own distance stays.
    if (!text.blocks.isEmpty() && !text.blocks.first().spans.isEmpty()) {
        const QFontMetricsF metrics(charFormat(text.blocks.first().spans.first().style).font());
        option.setTabStopDistance(tabWidth * metrics.horizontalAdvance(QLatin1Char(' ')));
    }
    document->setDefaultTextOption(option);
    Writer(document, false).write(text);
}
