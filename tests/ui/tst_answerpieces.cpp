/*
 * Checks how an answer's text is split into typed pieces, how a list model keeps its rows when
 * that text changes, and how boxes of given sizes are placed in rows that wrap. A last test
 * renders single table cells and compares the plain text they give. The two data-driven tests get
 * their cases from the function of the same name ending in _data, which Qt Test runs before them.
 * Each test works on values it makes itself, so their order does not matter.
 */
#include "answerpiece.h"
#include "flowlayout.h"
#include "markdownrenderer.h"
#include "testdata.h"
#include "typedresponsemodel.h"

#include <QSignalSpy>
#include <QtTest>

using Kind = AnswerPiece::Kind;
using Sizes = QList<QSizeF>;
using Frames = QList<QRectF>;

class TestAnswerPieces : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cardsAndSegmentsInTheOrderOfTheAnswer()
    {
        const QList<AnswerPiece> pieces
            = AnswerPiece::of(QString::fromUtf8(TestData::read(QStringLiteral("answer/cards.md"))));
        QList<Kind> kinds;
        for (const AnswerPiece &piece : pieces)
            kinds << piece.kind;
        // The blank lines between the blocks give no piece of their own.
        QCOMPARE(kinds,
                 (QList<Kind>{Kind::Summary, Kind::Markdown, Kind::Table, Kind::Quote, Kind::Note, Kind::Draft}));
        // A failed QCOMPARE leaves the test function, so the at() calls from here on run only when
        // all six pieces exist.
        QCOMPARE(pieces.at(2).headers, (QStringList{"Item", "Owner", "Due"}));
        QCOMPARE(pieces.at(2).rows.size(), 2);
        QCOMPARE(pieces.at(3).content,
                 QStringLiteral("The customer asked for the export before the end of the month."));
        QCOMPARE(pieces.at(4).noteKind, ResponseBlock::NoteKind::Warning);
        QCOMPARE(pieces.at(5).title, std::optional(QStringLiteral("Status update")));
        // Text of nothing but spaces and line breaks gives an empty list, not one empty Markdown
        // piece.
        QVERIFY(AnswerPiece::of(QStringLiteral(" \n\n ")).isEmpty());
        // A quote inside a card stays in the card's Markdown.
        const QList<AnswerPiece> quotedNote = AnswerPiece::of(QStringLiteral("<note>> inside</note>"));
        QCOMPARE(quotedNote.size(), 1);
        QCOMPARE(quotedNote.at(0).content, QStringLiteral("> inside"));
    }

    void aNewTextKeepsRowsOfTheSameKind()
    {
        TypedResponseModel model;
        model.setMarkdown(QStringLiteral("<summary>a</summary>\n\nText\n\n<draft>d</draft>"));
        QCOMPARE(model.rowCount(), 3);
        // The spies start after the first text is set, so they count only what the second text
        // causes.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        // The text changes in place; the draft becomes a note, so it is replaced.
        model.setMarkdown(QStringLiteral("<summary>a</summary>\n\nMore text\n\n<note>n</note>"));
        QCOMPARE(changed.size(), 1);
        // The first argument of dataChanged is the top left index. Row 1 is the Markdown between
        // the two cards; the unchanged summary in row 0 must send no signal.
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(model.data(model.index(2), TypedResponseModel::KindRole).toInt(),
                 int(TypedResponseModel::PieceKind::Note));
        // The blank lines around the text belong to the row's content: the model hands them on
        // untrimmed.
        QCOMPARE(model.data(model.index(1), TypedResponseModel::ContentRole).toString(),
                 QStringLiteral("\n\nMore text\n\n"));
    }

    void flowArrangement_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<qreal>("height");
        // With a spacing of 4 the second box starts at 40 + 4 = 44 and ends at 84. The third would
        // end at 88 + 40 = 128, past 100, so it wraps. The first row is as high as its tallest
        // box, 12, which puts the next at 12 + 4 = 16 and the total at 26.
        QTest::newRow("wraps the third") << 100.0 << Sizes{{40, 10}, {40, 12}, {40, 10}}
                                         << Frames{{0, 0, 40, 10}, {44, 0, 40, 12}, {0, 16, 40, 10}} << 26.0;
        QTest::newRow("a wide first child keeps the first row")
            << 100.0 << Sizes{{150, 10}, {20, 10}} << Frames{{0, 0, 150, 10}, {0, 14, 20, 10}} << 24.0;
        // 48 + 4 + 48 is exactly 100: the limit itself still fits, and no spacing is counted after
        // the last box.
        QTest::newRow("exactly the width stays on one row")
            << 100.0 << Sizes{{48, 10}, {48, 10}} << Frames{{0, 0, 48, 10}, {52, 0, 48, 10}} << 10.0;
        QTest::newRow("one point more wraps")
            << 100.0 << Sizes{{48, 10}, {49, 10}} << Frames{{0, 0, 48, 10}, {0, 14, 49, 10}} << 24.0;
        QTest::newRow("no children") << 100.0 << Sizes{} << Frames{} << 0.0;
    }

    void flowArrangement()
    {
        QFETCH(qreal, width);
        QFETCH(Sizes, sizes);
        QFETCH(Frames, frames);
        QFETCH(qreal, height);
        const FlowLayout::Arrangement arrangement = FlowLayout::arrange(width, sizes, 4);
        QCOMPARE(arrangement.frames, frames);
        QCOMPARE(arrangement.height, height);
    }

    void tableCellsReadBlockSyntaxAsText_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("shown");
        QTest::newRow("number and dot") << "1. first"
                                        << "1. first";
        QTest::newRow("heading mark") << "# tag"
                                      << "# tag";
        QTest::newRow("bullet") << "- item"
                                << "- item";
        QTest::newRow("quote mark") << "> said"
                                    << "> said";
        QTest::newRow("emphasis still works") << "*soon* and **now**"
                                              << "soon and now";
        // Three backticks at the start of a line could open a fenced block; in a cell they must
        // act as an inline code span.
        QTest::newRow("code span at the start") << "```x``` y"
                                                << "x y";
        QTest::newRow("a hash tag is text") << "#tag"
                                            << "#tag";
    }

    void tableCellsReadBlockSyntaxAsText()
    {
        QFETCH(QString, cell);
        QFETCH(QString, shown);
        QCOMPARE(renderMarkdown(cell, {}, MarkdownTheme::tableCell())->plainText(), shown);
    }
};

// The guiless main makes only a QCoreApplication, so a test that needs a window or the clipboard
// cannot go in here.
QTEST_GUILESS_MAIN(TestAnswerPieces)
#include "tst_answerpieces.moc"
