/*
 * Checks how MarkdownSegment::parse cuts a Markdown text into plain, quote and table segments,
 * with one named data row for each rule. A row holds an input and the segments it must give;
 * parse() runs the input and compares the two lists, first as text made by describe() and then by
 * value. The functions that recognise a table line and split its cells are also called directly,
 * on short strings. The tests share no state, so a single row can be run alone.
 */
#include "markdownsegment.h"

#include <QtTest>

using Segments = QList<MarkdownSegment>;
using Rows = QList<QStringList>;

namespace {

// Gives one line per segment, so that a failed QCOMPARE prints both lists in readable form. The
// text is not exact: cells are joined with a pipe, so one cell "a|b" looks the same as two cells
// "a" and "b".
QString describe(const Segments &segments)
{
    QStringList out;
    for (const MarkdownSegment &s : segments) {
        switch (s.kind) {
        case MarkdownSegment::Kind::Plain:
            out << QStringLiteral("plain [%1]").arg(s.text);
            break;
        case MarkdownSegment::Kind::Blockquote:
            out << QStringLiteral("quote [%1]").arg(s.text);
            break;
        case MarkdownSegment::Kind::Table: {
            QString t = QStringLiteral("table (%1)").arg(s.headers.join(QLatin1Char('|')));
            for (const QStringList &row : s.rows)
                t += QStringLiteral(" (%1)").arg(row.join(QLatin1Char('|')));
            out << t;
            break;
        }
        }
    }
    return out.join(QLatin1Char('\n'));
}

}  // namespace

class TestMarkdownSegments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Segments>("expected");
        const auto plain = MarkdownSegment::plain;
        const auto quote = MarkdownSegment::blockquote;
        const auto table = MarkdownSegment::table;

        QTest::newRow("empty") << QString() << Segments{};
        // Lines of nothing but white space give no segment at all, while the next row shows that
        // blank lines around real text are kept as they are.
        QTest::newRow("only blank lines") << "  \n \t\n" << Segments{};
        QTest::newRow("plain keeps blank lines and indentation") << "\n\n  Hello\n\nWorld\n\n"
                                                                 << Segments{plain("\n\n  Hello\n\nWorld\n\n")};
        QTest::newRow("table with outer pipes") << "| A | B |\n|---|---|\n| 1 | 2 |\n|  3|4  |"
                                                << Segments{table({"A", "B"}, Rows{{"1", "2"}, {"3", "4"}})};
        QTest::newRow("table without rows") << "| A | B |\n| --- | --- |" << Segments{table({"A", "B"}, Rows{})};
        // The header sets the width. With three columns, the row "1" gains two empty cells and the
        // row of four loses its "4".
        QTest::newRow("ragged rows are padded or cut")
            << "| A | B | C |\n|---|---|---|\n| 1 |\n| 1 | 2 | 3 | 4 |"
            << Segments{table({"A", "B", "C"}, Rows{{"1", "", ""}, {"1", "2", "3"}})};
        QTest::newRow("alignment colons")
            << "A | B | C\n:-- | --: | :-:\nx | y | z" << Segments{table({"A", "B", "C"}, Rows{{"x", "y", "z"}})};
        // A separator cell needs a hyphen. One empty cell spoils the whole table, and both lines
        // come back as a single plain segment.
        QTest::newRow("empty separator cell") << "| A | B |\n| --- | |" << Segments{plain("| A | B |\n| --- | |")};
        QTest::newRow("hyphens split by a space") << "| A |\n| - - |" << Segments{plain("| A |\n| - - |")};
        QTest::newRow("header and separator cell counts differ")
            << "| A | B |\n|---|" << Segments{plain("| A | B |\n|---|")};
        // A bare "---" does as the separator when the header above it has a pipe and splits into
        // one cell too.
        QTest::newRow("one column") << "Header |\n---\nrow |" << Segments{table({"Header"}, Rows{{"row"}})};
        // The text holds a \| b, which is one cell with a real pipe in it. The backslash before
        // the d is dropped as well, so c\d becomes "cd".
        QTest::newRow("escaped pipe") << "| a \\| b | c\\d |\n|---|---|" << Segments{table({"a | b", "cd"}, Rows{})};
        // The line break between two segments belongs to neither: the plain text is "Intro", not
        // "Intro" with a line break.
        QTest::newRow("text then table") << "Intro\n| A | B |\n|---|---|\n| 1 | 2 |\nAfter"
                                         << Segments{plain("Intro"), table({"A", "B"}, Rows{{"1", "2"}}),
                                                     plain("After")};
        QTest::newRow("table rows with CR LF") << "| A | B |\r\n|---|---|\r\n| 1 | 2 |\r\n"
                                               << Segments{table({"A", "B"}, Rows{{"1", "2"}})};
        // Spaces or a tab may stand before the marker, but just one space after it is removed, so
        // the second line keeps one of its two.
        QTest::newRow("indented quote lines") << "  > quoted\n\t>  two" << Segments{quote("quoted\n two")};
        QTest::newRow("a tab after the marker stays") << ">\tx" << Segments{quote("\tx")};
        QTest::newRow("nested markers keep all but the first")
            << ">> deep\n> > also" << Segments{quote("> deep\n> also")};
        QTest::newRow("blank line splits quotes") << "> a\n\n> b" << Segments{quote("a"), quote("b")};
        // A line with the marker alone counts as an empty quoted line, so the quote goes on,
        // unlike at the blank line in the row above.
        QTest::newRow("lone marker joins quoted paragraphs") << "> a\n>\n> b" << Segments{quote("a\n\nb")};
        QTest::newRow("text ends with a quote") << "Intro\n> q" << Segments{plain("Intro"), quote("q")};
        QTest::newRow("quote then text") << "> q\nText" << Segments{quote("q"), plain("Text")};
        QTest::newRow("table after a quote ends it")
            << "> q\n| A | B |\n|---|---|" << Segments{quote("q"), table({"A", "B"}, Rows{})};
        // The quoted line would do as a header, but the line after it is no separator, so the
        // quote stays a quote and the pipes below stay plain.
        QTest::newRow("quoted table line without separator")
            << "> | a | b |\n| x | y |" << Segments{quote("| a | b |"), plain("| x | y |")};
        QTest::newRow("fenced code keeps tables and quotes")
            << "```\n| a | b |\n|---|---|\n>>> x\n```" << Segments{plain("```\n| a | b |\n|---|---|\n>>> x\n```")};
        // The fence opens without a blank line before it and still ends the quote. Its "> not
        // quoted" line stays plain, and tables are recognised again right after the closing
        // tildes.
        QTest::newRow("fence ends a quote; table after the fence")
            << "> q\n~~~diff\n> not quoted\n~~~\n| A | B |\n|---|---|"
            << Segments{quote("q"), plain("~~~diff\n> not quoted\n~~~"), table({"A", "B"}, Rows{})};
        QTest::newRow("unclosed fence runs to the end")
            << "```\n> x\n| a | b |\n|---|---|" << Segments{plain("```\n> x\n| a | b |\n|---|---|")};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Segments, expected);
        const Segments actual = MarkdownSegment::parse(text);
        QCOMPARE(describe(actual), describe(expected));
        // Catches what the text form cannot tell apart, such as a pipe inside a cell.
        QVERIFY(actual == expected);
    }

    void tableLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("isTableLine");
        QTest::newRow("text and pipe") << "a | b" << true;
        QTest::newRow("no pipe") << "a - b" << false;
        QTest::newRow("separator with two cells") << "|---|---|" << true;
        // One cell between pipes is not enough for a separator line to count as a table line; the
        // row above passes with two.
        QTest::newRow("separator with one cell") << "|---|" << false;
        QTest::newRow("unicode spaces around") << "\u00a0| x |\u2003" << true;
    }

    void tableLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, isTableLine);
        QCOMPARE(MarkdownSegment::isTableLine(line), isTableLine);
    }

    void splitCells()
    {
        // The outer pipes are taken off before splitting, so "||" is one empty cell and not three.
        // A backslash at the very end has nothing to escape and is dropped.
        QCOMPARE(MarkdownSegment::splitCells(u"| a | b |"), QStringList({"a", "b"}));
        QCOMPARE(MarkdownSegment::splitCells(u"|"), QStringList({""}));
        QCOMPARE(MarkdownSegment::splitCells(u"a\\"), QStringList({"a"}));
        QCOMPARE(MarkdownSegment::splitCells(u"||"), QStringList({""}));
    }
};

// No application object is made, as these tests need no event loop. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestMarkdownSegments)
#include "tst_markdownsegments.moc"
