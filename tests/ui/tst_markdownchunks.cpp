/*
 * Checks how a finished or growing Markdown text is split, first through the plain function
 * MarkdownChunks::split and then through TypedResponseModel. In the list that split returns, the
 * last entry is the open end, and a longer text must repeat the entries before it unchanged. The
 * model is held to the same rule by its signals: while an answer grows, no row is removed, nothing
 * is reset and no change starts before the last existing row.
 */
#include "markdownchunks.h"
#include "typedresponsemodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

class TestMarkdownChunks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The last chunk is the text that may still change.
    void chunkBoundaries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("chunks");
        // "Third" with its line break has 6 characters, fewer than the minimum of 10. The minimum
        // does not hold back the last chunk, which takes whatever is left.
        QTest::newRow("paragraphs") << QStringLiteral("First paragraph.\n\nSecond one.\n\nThird\n")
                                    << QStringList{QStringLiteral("First paragraph.\n\n"),
                                                   QStringLiteral("Second one.\n\n"), QStringLiteral("Third\n")};
        // "Short." and its blank line make 8 characters, so it is joined with the next paragraph
        // instead of standing alone.
        QTest::newRow("a short paragraph waits for more")
            << QStringLiteral("Short.\n\nSecond paragraph here.\n\nThird\n")
            << QStringList{QStringLiteral("Short.\n\nSecond paragraph here.\n\n"), QStringLiteral("Third\n")};
        QTest::newRow("heading and fence start blocks")
            << QStringLiteral("Intro paragraph.\n\n# Heading one\n\n```sh\nrun it\n```\n\nEnd\n")
            << QStringList{QStringLiteral("Intro paragraph.\n\n"), QStringLiteral("# Heading one\n\n"),
                           QStringLiteral("```sh\nrun it\n```\n\n"), QStringLiteral("End\n")};
        QTest::newRow("blank lines inside a fence")
            << QStringLiteral("```\ncode line one\n\nTail of code\n```\n\nAfter\n")
            << QStringList{QStringLiteral("```\ncode line one\n\nTail of code\n```\n\n"), QStringLiteral("After\n")};
        // Neither the blank lines nor the change from bullets to numbers ends the list, so the
        // whole text comes back as a single open chunk.
        QTest::newRow("a loose list stays whole")
            << QStringLiteral("- item number one\n\n- item number two\n\n  more of two\n\n1. ordered one\n")
            << QStringList{
                   QStringLiteral("- item number one\n\n- item number two\n\n  more of two\n\n1. ordered one\n")};
        QTest::newRow("quote and table continue")
            << QStringLiteral("Paragraph before.\n\n> quoted line here\n\n| a | b |\n")
            << QStringList{QStringLiteral("Paragraph before.\n\n> quoted line here\n\n| a | b |\n")};
        // "-" may still become a list item or a rule.
        QTest::newRow("a line still arriving is not judged")
            << QStringLiteral("Paragraph before.\n\n- partial")
            << QStringList{QStringLiteral("Paragraph before.\n\n- partial")};
        QTest::newRow("nor a blank line at the end")
            << QStringLiteral("Paragraph before.\n\n") << QStringList{QStringLiteral("Paragraph before.\n\n")};
        // An empty text gives one empty chunk, not an empty list, so there is still a last chunk
        // to take.
        QTest::newRow("empty") << QString() << QStringList{QString()};
    }

    void chunkBoundaries()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, chunks);
        QCOMPARE(MarkdownChunks::split(text, 10), chunks);
        // Nothing is lost or repeated.
        QCOMPARE(chunks.join(QString()), text);
        // A text that grows keeps the chunks it had: all but the last stay as they were.
        for (qsizetype at = 1; at < text.size(); ++at) {
            // Splits each proper prefix from scratch, which covers texts that stop in the middle
            // of a line, a fence marker or a blank line.
            const QStringList early = MarkdownChunks::split(text.left(at), 10);
            QVERIFY2(early.size() <= chunks.size(), qPrintable(text.left(at)));
            // The last early chunk is left out because it may still grow. This needs a list with
            // at least one entry, since mid(0, -1) would return the whole list.
            QCOMPARE(early.mid(0, early.size() - 1), chunks.mid(0, early.size() - 1));
        }
    }

    // A long answer streaming into its typed view only changes or adds rows at its end, so the
    // views of the chunks before stay as they were laid out; another text replaces the rows.
    void aGrowingAnswerOnlyChangesItsEnd()
    {
        QString answer;
        for (int i = 0; i < 40; ++i)
            answer += QStringLiteral("## Step %1\n\nWe checked the **queue** and the logs of worker %1; the retry "
                                     "policy waits, then tries again.\n\n- one point\n- another point\n\n")
                          .arg(i);
        TypedResponseModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Runs one step past the end so that the last update carries the whole answer even when
        // its length is not a multiple of 7.
        for (qsizetype at = 7; at < answer.size() + 7; at += 7) {
            // Taken before the update, because rows added by it would move the limit. The spy is
            // cleared for the same reason: each change is measured against the row count of its
            // own update.
            const int rowsBefore = model.rowCount();
            changed.clear();
            model.setMarkdown(answer.left(at));
            for (const QList<QVariant> &change : std::as_const(changed))
                QVERIFY(change.at(0).toModelIndex().row() >= rowsBefore - 1);
        }
        QCOMPARE(removed.size(), 0);
        QCOMPARE(reset.size(), 0);
        // Without several rows the checks above would prove little, as an answer kept in one row
        // has no earlier rows to disturb.
        QVERIFY(model.rowCount() > 3);
        // Feeding the answer in steps must end in the same pieces as reading it in one go.
        QCOMPARE(model.pieces(), AnswerPiece::of(answer));

        // The removal and reset counts were compared before this call, so the model is free in how
        // it replaces its rows; only the single new row matters.
        model.setMarkdown(QStringLiteral("Another answer"));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0).data(TypedResponseModel::ContentRole).toString(), QStringLiteral("Another answer"));
    }
};

QTEST_GUILESS_MAIN(TestMarkdownChunks)
#include "tst_markdownchunks.moc"
