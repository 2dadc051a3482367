/*
 * Table-driven checks of two small text lookups: the usage text under an answer, built from token
 * counts and an optional cost, and the symbol chosen for an attachment's file name. Each `_data`
 * method fills the rows that its namesake runs through one at a time. The usage text for a whole
 * message is checked apart, because there the cost follows from the message's model.
 */
#include "symbolnames.h"
#include "usagetext.h"

#include <QtTest>

class TestBubbleValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void usage_data()
    {
        QTest::addColumn<qint64>("input");
        QTest::addColumn<qint64>("output");
        QTest::addColumn<double>("cost");  // below 0: no price known
        QTest::addColumn<QString>("text");
        QTest::newRow("tokens") << qint64(400) << qint64(450) << -1.0 << "850 tok";
        // The counts are added before the format is chosen: 600 + 400 = 1000 already reads in
        // thousands, while 400 + 450 = 850 stays a plain number.
        QTest::newRow("a thousand") << qint64(600) << qint64(400) << -1.0 << "1.0k tok";
        QTest::newRow("thousands") << qint64(12000) << qint64(345) << -1.0 << "12.3k tok";
        // Without tokens the text stays empty, even though a cost is given.
        QTest::newRow("none") << qint64(0) << qint64(0) << 0.5 << "";
        QTest::newRow("four decimals") << qint64(1) << qint64(1) << 0.00042 << "$0.0004";
        QTest::newRow("three decimals") << qint64(1) << qint64(1) << 0.0042 << "$0.004";
        QTest::newRow("two decimals") << qint64(1) << qint64(1) << 0.042 << "$0.04";
        // The unrounded cost picks the number of decimals: 0.0099 is below 0.01, so it gets three,
        // and rounding then makes it 0.010.
        QTest::newRow("rounds up to the next band") << qint64(1) << qint64(1) << 0.0099 << "$0.010";
    }

    void usage()
    {
        QFETCH(qint64, input);
        QFETCH(qint64, output);
        QFETCH(double, cost);
        QFETCH(QString, text);
        // A negative cost in the table becomes an empty optional, which makes the text fall back
        // to tokens.
        QCOMPARE(usageText(input, output, cost < 0 ? std::nullopt : std::optional(cost)), text);
    }

    void anAnswerIsPricedByItsOwnModel()
    {
        StoredMessage answer = StoredMessage::make(StoredMessage::Role::Assistant, QStringLiteral("a"));
        answer.inputTokens = 1000;
        answer.outputTokens = 200;
        answer.model = QStringLiteral("claude-sonnet-4-6");
        // The same 1000 and 200 tokens give another amount once the model changes, so the price
        // must be looked up by the answer's model.
        QCOMPARE(usageText(answer), QStringLiteral("$0.006"));
        answer.model = QStringLiteral("claude-opus-4-6");
        QCOMPARE(usageText(answer), QStringLiteral("$0.01"));
        // Stored without its model: counted, not priced by a guess.
        answer.model.reset();
        QCOMPARE(usageText(answer), QStringLiteral("1.2k tok"));
        StoredMessage question = StoredMessage::make(StoredMessage::Role::User, QStringLiteral("q"));
        question.inputTokens = 5;
        // A question shows nothing, even when it carries a token count.
        QCOMPARE(usageText(question), QString());
    }

    void attachmentSymbols_data()
    {
        QTest::addColumn<QString>("filename");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("image");
        QTest::newRow("picture in capitals") << "photo.HEIC"
                                             << "photo.fill" << true;
        QTest::newRow("markdown") << "notes.MD"
                                  << "doc.plaintext.fill" << false;
        QTest::newRow("no extension") << "Makefile"
                                      << "doc.text.fill" << false;
        QTest::newRow("last extension") << "archive.tar.gz"
                                        << "doc.text.fill" << false;
        QTest::newRow("pdf") << "report.pdf"
                             << "doc.richtext.fill" << false;
        QTest::newRow("script") << "run.tsx"
                                << "curlybraces" << false;
        // The dot comes before the slash, so it must not be taken for the start of an extension.
        QTest::newRow("dot in a folder name only") << "my.folder/README"
                                                   << "doc.text.fill" << false;
    }

    void attachmentSymbols()
    {
        QFETCH(QString, filename);
        QFETCH(QString, symbol);
        QFETCH(bool, image);
        QCOMPARE(SymbolNames::attachmentSymbol(filename), symbol);
        QCOMPARE(SymbolNames::isImageAttachment(filename), image);
        // Six of the seven symbols contain a dot, so one handed back unmapped as an icon name
        // fails here.
        QVERIFY(!SymbolNames::iconFor(symbol).contains(QLatin1Char('.')));
    }
};

QTEST_GUILESS_MAIN(TestBubbleValues)
#include "tst_bubblevalues.moc"
