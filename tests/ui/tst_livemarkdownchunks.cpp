/*
 * Exercises LiveMarkdownChunks, a list model that cuts a growing Markdown text into finished
 * chunks, kept as rows, and a tail that may still change. The helper passes the whole text so far
 * to update, a little longer each time, and the tests then compare rows, tail and model signals.
 * Rows plus tail must equal the text, and a text that does not continue the former one resets the
 * model.
 */
#include "livemarkdownchunks.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Feeds the text a few characters at a time, as a stream does, and returns the chunks.
QStringList chunksOf(LiveMarkdownChunks &chunks, const QString &text, int step = 3)
{
    // The bound lies one step past the end so that a short last step still arrives: for 10
    // characters and a step of 3 the prefixes are 3, 6, 9 and then left(12), which is the whole
    // text.
    for (qsizetype at = step; at < text.size() + step; at += step)
        chunks.update(text.left(at));
    return chunks.chunks();
}

}  // namespace

class TestLiveMarkdownChunks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chunkBoundaries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("chunks");
        QTest::newRow("paragraphs") << QStringLiteral("First paragraph.\n\nSecond one.\n\nThird\n")
                                    << QStringList{QStringLiteral("First paragraph.\n\n"),
                                                   QStringLiteral("Second one.\n\n")};
        // "Short." with its blank line has 8 characters, below the minimum of 10 set in the test,
        // so the cut comes only after the second paragraph.
        QTest::newRow("a short paragraph waits for more")
            << QStringLiteral("Short.\n\nSecond paragraph here.\n\nThird\n")
            << QStringList{QStringLiteral("Short.\n\nSecond paragraph here.\n\n")};
        QTest::newRow("heading and fence start blocks")
            << QStringLiteral("Intro paragraph.\n\n# Heading one\n\n```sh\nrun it\n```\n\nEnd\n")
            << QStringList{QStringLiteral("Intro paragraph.\n\n"), QStringLiteral("# Heading one\n\n"),
                           QStringLiteral("```sh\nrun it\n```\n\n")};
        // The text before the inner blank line is already longer than the minimum, so only the
        // open fence keeps it from being cut there.
        QTest::newRow("blank lines inside a fence")
            << QStringLiteral("```\ncode line one\n\nTail of code\n```\n\nAfter\n")
            << QStringList{QStringLiteral("```\ncode line one\n\nTail of code\n```\n\n")};
        // After a list item, a blank line may be followed by another item or by indented text of
        // the same item. No chunk is finished, and the whole text is expected in the tail.
        QTest::newRow("a loose list stays whole")
            << QStringLiteral("- item number one\n\n- item number two\n\n  more of two\n\n1. ordered one\n")
            << QStringList{};
        QTest::newRow("quote and table continue")
            << QStringLiteral("Paragraph before.\n\n> quoted line here\n\n| a | b |\n") << QStringList{};
        // "-" may still become a list item or a rule.
        QTest::newRow("a line still arriving is not judged")
            << QStringLiteral("Paragraph before.\n\n- partial") << QStringList{};
        QTest::newRow("nor a blank line at the end") << QStringLiteral("Paragraph before.\n\n") << QStringList{};
    }

    void chunkBoundaries()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, chunks);
        LiveMarkdownChunks model;
        // Attached before any text is fed, so the tester follows the model through each update and
        // reports a broken model rule as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setMinimumChunkLength(10);
        QCOMPARE(chunksOf(model, text), chunks);
        // Nothing is lost or repeated: the chunks and the tail are the text.
        QCOMPARE(chunks.join(QString()) + model.tail(), text);
    }

    // Chunks are appended, never reset, while the text grows; another text starts over.
    void chunksOnlyGrowUntilTheTextIsReplaced()
    {
        LiveMarkdownChunks model;
        model.setMinimumChunkLength(10);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        chunksOf(model, QStringLiteral("First paragraph.\n\nSecond one.\n\nThird\n"));
        // The two chunks end 13 characters apart and the text grows by 3 at a time, so each is
        // inserted by its own update.
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(model.index(1).data(LiveMarkdownChunks::MarkdownRole).toString(), QStringLiteral("Second one.\n\n"));

        // This does not begin with the text before it, hence one reset. It holds no finished
        // block, so it is all tail and no rows are left.
        model.update(QStringLiteral("Another answer"));
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.tail(), QStringLiteral("Another answer"));
    }
};

QTEST_GUILESS_MAIN(TestLiveMarkdownChunks)
#include "tst_livemarkdownchunks.moc"
