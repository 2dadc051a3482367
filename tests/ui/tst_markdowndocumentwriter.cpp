/*
 * Renders short Markdown texts, writes the result into a QTextDocument and checks what the
 * document then holds: plain text, block and character formats, nested tables and laid out line
 * heights. Code, quotes, tables and rules all become QTextTable objects, so a recursive walk from
 * the root frame gives the tests their hold on the structure. Code takes two paths: the main
 * document keeps only an empty ground for it, while its text goes unwrapped into a second document
 * whose height must match that ground. Each test builds its own documents and shares none.
 */
#include "markdowndocumentwriter.h"
#include "markdownrenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QtTest>

namespace {

// Appends a table before it looks inside it, so an outer table comes before the tables nested in
// it. The indexes used in chatFrames rest on this order. Frames that are not tables are left out
// but still searched.
QList<QTextTable *> tablesOf(QTextFrame *frame)
{
    QList<QTextTable *> out;
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child))
            out.append(table);
        out += tablesOf(child);
    }
    return out;
}

// Gives the format of the first character of the first match, or an empty format when the text is
// not found.
QTextCharFormat formatAt(QTextDocument &doc, const QString &needle)
{
    const QTextCursor found = doc.find(needle);
    if (found.isNull())
        return {};
    QTextCursor c(&doc);
    // charFormat() describes the character before the cursor, hence the step of one: "bold" starts
    // at 6 in "Plain bold and a link", so the cursor goes to 7 and reads the "b". At 6 it would
    // read the space before it.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

}  // namespace

class TestMarkdownDocumentWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void flatAnswerFormats()
    {
        QTextDocument doc;
        MarkdownDocumentWriter::write(
            &doc,
            *renderMarkdown("Plain **bold** and [a link](https://example.com)\n\n- item", {}, MarkdownTheme::answer()));
        QCOMPARE(doc.toPlainText(), QStringLiteral("Plain bold and a link\n\u2022  item"));
        QCOMPARE(doc.blockCount(), 2);
        const QTextBlockFormat first = doc.firstBlock().blockFormat();
        QCOMPARE(first.bottomMargin(), 10.0);
        QCOMPARE(first.lineHeight(), 5.0);
        QCOMPARE(first.lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
        // The margin of 10 separates blocks, so the last block must not add one below the text.
        QCOMPARE(doc.lastBlock().blockFormat().bottomMargin(), 0.0);
        const QTextCharFormat bold = formatAt(doc, "bold");
        QCOMPARE(bold.fontWeight(), 600);
        QCOMPARE(bold.property(QTextFormat::FontPixelSize).toInt(), 14);
        QCOMPARE(bold.fontLetterSpacing(), 0.1);
        const QTextCharFormat link = formatAt(doc, "a link");
        QVERIFY(link.isAnchor());
        QCOMPARE(link.anchorHref(), QStringLiteral("https://example.com"));
        QCOMPARE(link.foreground().color().rgba(), qRgb(89, 153, 255));
    }

    // Frames come in the order of the text and nothing is lost or doubled around them.
    void chatFrames()
    {
        QTextDocument doc;
        const QString markdown = "```\ncode first\n```\n\nText\n\n> quoted\n> > inner\n\n| A | B "
                                 "|\n|---|---|\n| 1 | 2 |\n\n---\n\nEnd";
        MarkdownDocumentWriter::write(&doc, *renderMarkdown(markdown, {}, MarkdownTheme::chat()));
        const QString plain = doc.toPlainText();
        QStringList order{"Text", "quoted", "inner", "A", "B", "1", "2", "End"};
        qsizetype at = 0;
        // Each search starts where the last hit ended, so a piece that comes too early counts as
        // missing. The text "code first" is not in the list because the code's ground holds no
        // code.
        for (const QString &piece : order) {
            const qsizetype found = plain.indexOf(piece, at);
            QVERIFY2(found >= 0, qPrintable(piece + " missing or out of order in:\n" + plain));
            at = found + piece.size();
        }
        const QList<QTextTable *> tables = tablesOf(doc.rootFrame());
        // code, outer quote, inner quote, table, rule
        QCOMPARE(tables.size(), 5);
        // The code's ground holds its one line, empty: the code block's view shows the code.
        QCOMPARE(tables[0]->cellAt(0, 0).firstCursorPosition().block().text(), QString());
        QCOMPARE(tables[0]->format().property(MarkdownDocumentWriter::codeBlockProperty).toInt(), 0);
        QVERIFY(!tables[1]->format().hasProperty(MarkdownDocumentWriter::codeBlockProperty));
        QCOMPARE(tables[0]->format().property(MarkdownDocumentWriter::codeGroundProperty).value<QColor>().alpha(), 20);
        // The header counts as a row and the line of dashes does not. Cells count from 0, so the
        // "2" under "B" is at (1, 1).
        QCOMPARE(tables[3]->rows(), 2);
        QCOMPARE(tables[3]->columns(), 2);
        QCOMPARE(tables[3]->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("2"));
        // The line is empty, so there is no character to ask; the block's own character format
        // carries the style and gives the empty line its height.
        const QTextCharFormat code = tables[0]->cellAt(0, 0).firstCursorPosition().blockCharFormat();
        QCOMPARE(code.property(QTextFormat::FontPixelSize).toInt(), 12);
        QVERIFY(code.fontFixedPitch()
                || code.fontFamilies().toStringList()
                    == QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    }

    // A code block's ground is as high as its code: one empty line, in the code's style, per line
    // of code. The code itself, written unwrapped, keeps its lines, spaces and tabs.
    void codeKeepsItsLines()
    {
        const QString line
            = QStringLiteral("for plugin in $(list-installed --all); do check \"$plugin\"; done ").repeated(3);
        const QString markdown = "Intro\n\n```sh\n" + line + "\nif true; then\n\techo tab\n    echo four\nfi\n```";
        const auto rendered = renderMarkdown(markdown);
        QTextDocument doc;
        doc.setTextWidth(300);
        MarkdownDocumentWriter::write(&doc, *rendered);
        const QList<QTextTable *> tables = tablesOf(doc.rootFrame());
        QCOMPARE(tables.size(), 1);
        const QTextBlock ground = tables[0]->cellAt(0, 0).firstCursorPosition().block();
        // Five lines of code need four U+2028 separators, which break lines inside a single block.
        QCOMPARE(ground.text(), QString(4, QChar(0x2028)));

        StyledText code;
        // Picks out the code by its container, which "Intro" does not have, and clears the
        // container on the copy so that the code is written without a frame. The rendered result
        // itself stays unchanged.
        for (const StyledBlock &block : rendered->blocks) {
            if (!block.containers.isEmpty()) {
                code.blocks.append(block);
                code.blocks.last().containers.clear();
            }
        }
        QTextDocument shown;
        shown.setTextWidth(300);
        MarkdownDocumentWriter::writeUnwrapped(&shown, code);
        QCOMPARE(shown.toPlainText(), line + "\nif true; then\n\techo tab\n    echo four\nfi");
        QCOMPARE(shown.defaultTextOption().wrapMode(), QTextOption::NoWrap);
        QVERIFY(shown.idealWidth() > 300);
        doc.documentLayout()->documentSize();  // lays both out
        shown.documentLayout()->documentSize();
        // The first line of code alone is 192 characters long and would wrap at a width of 300; a
        // count of 5 shows that it did not.
        QCOMPARE(shown.firstBlock().layout()->lineCount(), 5);
        // The ground's lines are as high as the code's.
        QCOMPARE(ground.layout()->lineCount(), 5);
        QCOMPARE(doc.documentLayout()->blockBoundingRect(ground).height(),
                 shown.documentLayout()->blockBoundingRect(shown.firstBlock()).height());
        // A tab stands where four spaces do.
        const QTextLayout *lines = shown.firstBlock().layout();
        // Compares the x position just after the tab with the one just after the fourth space.
        // Each position must be asked of the layout line that holds it, since the two stand on
        // different lines of one block.
        const qsizetype tabLine = shown.firstBlock().text().indexOf(QStringLiteral("\techo"));
        const qsizetype spaceLine = shown.firstBlock().text().indexOf(QStringLiteral("    echo"));
        QCOMPARE(lines->lineForTextPosition(int(tabLine + 1)).cursorToX(int(tabLine + 1)),
                 lines->lineForTextPosition(int(spaceLine + 4)).cursorToX(int(spaceLine + 4)));
    }

    // The first text is a quote and so leaves a frame behind; the second write must remove that
    // frame as well as the words.
    void rewritingReplacesTheContents()
    {
        QTextDocument doc;
        MarkdownDocumentWriter::write(&doc, *renderMarkdown("> one", {}, MarkdownTheme::chat()));
        MarkdownDocumentWriter::write(&doc, *renderMarkdown("two", {}, MarkdownTheme::chat()));
        QCOMPARE(doc.toPlainText(), QStringLiteral("two"));
        QVERIFY(tablesOf(doc.rootFrame()).isEmpty());
    }
};

QTEST_MAIN(TestMarkdownDocumentWriter)
#include "tst_markdowndocumentwriter.moc"
