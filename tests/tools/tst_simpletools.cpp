/*
 * Checks four tools that answer with plain text, errors included: date and time, calculator, to-do
 * and memory. Apart from the clock, they take their arguments as JSON text, and the tables pair
 * that text with the exact answer. The to-do and memory tools write through a function handed to
 * them, so the tests can compare what was stored as well as what was said. The memory tests put a
 * real MemoryStore behind that function and drain the storage queue before they end.
 */
#include "calculatetool.h"
#include "datetimetool.h"
#include "memorystore.h"
#include "memorytool.h"
#include "storagequeue.h"
#include "todotool.h"

#include <QRegularExpression>
#include <QtTest>

using StoredMemory = std::pair<QString, QString>;  // content, category raw value

// Each test builds its own list or store, so none depends on what another has added.
class TestSimpleTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void datetime_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // All rows show the same instant, 12:03:22 UTC. Berlin is two hours ahead in May, hence
        // 2:03:22 PM; the character before PM is a narrow no-break space, and an ordinary blank
        // would not match.
        QTest::newRow("Berlin, US English")
            << "Europe/Berlin"
            << "en_US"
            << QStringLiteral("Wednesday, May 1, 2024 at 2:03:22\u202fPM (2024-05-01T12:03:22Z) — Timezone: "
                              "Europe/Berlin");
        QTest::newRow("New York, German")
            << "America/New_York"
            << "de_DE"
            << QStringLiteral("Mittwoch, 1. Mai 2024 um 08:03:22 (2024-05-01T12:03:22Z) — Timezone: America/New_York");
        QTest::newRow("Kolkata, British English")
            << "Asia/Kolkata"
            << "en_GB"
            << QStringLiteral("Wednesday, 1 May 2024 at 17:33:22 (2024-05-01T12:03:22Z) — Timezone: Asia/Kolkata");
        // Twelve hours ahead makes it 00:03:22 on Thursday 2 May, while the ISO part in
        // parentheses stays on 1 May because it is in UTC.
        QTest::newRow("Auckland is already the next day")
            << "Pacific/Auckland"
            << "fr_FR"
            << QStringLiteral("jeudi 2 mai 2024 à 00:03:22 (2024-05-01T12:03:22Z) — Timezone: Pacific/Auckland");
    }
    void datetime()
    {
        QFETCH(QString, zone);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // Milliseconds are dropped by both parts alike.
        const QDateTime instant = QDateTime::fromString("2024-05-01T12:03:22.750Z", Qt::ISODateWithMs);
        // Instant, zone and locale are all passed in, so the result does not hang on the clock or
        // settings of the machine.
        QCOMPARE(getDatetimeTool(instant, QTimeZone(zone.toUtf8()), QLocale(locale)), expected);
    }

    void datetimeNowIsInUtcWhateverTheZone()
    {
        qputenv("TZ", "Asia/Tokyo");
        const QString text = getDatetimeTool();
        // Cleared before the first check, because a failing check leaves the function at once and
        // would keep Tokyo set for the tests that follow.
        qunsetenv("TZ");
        // The leading `.+` accepts any wording, since the locale is the machine's own here. Only
        // the shape of the UTC time and the zone name are fixed.
        static const QRegularExpression form(
            QStringLiteral(R"(^.+ \((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)\) — Timezone: Asia/Tokyo$)"));
        const QRegularExpressionMatch match = form.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        const QDateTime iso = QDateTime::fromString(match.captured(1), Qt::ISODate);
        // An hour of tolerance allows for a slow run but still catches local time marked as UTC:
        // Tokyo is nine hours ahead, which would be off by 32400 seconds.
        QVERIFY(qAbs(iso.secsTo(QDateTime::currentDateTimeUtc())) < 3600);
    }

    void calculate_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Builds the JSON through QJsonObject, so that tabs and line feeds in an expression are
        // escaped properly and reach the tool unchanged.
        const auto row = [](const char *name, const QString &expression, const QString &expected) {
            QJsonObject arguments{{"expression", expression}};
            QTest::newRow(name) << QString::fromUtf8(QJsonDocument(arguments).toJson()) << expected;
        };
        // Two kinds of refusal: "invalid" for a character that may not occur at all, "could not
        // evaluate" for permitted characters that do not form an expression or have no finite real
        // result.
        const QString invalid = QStringLiteral("Error: invalid expression '%1'");
        const QString failed = QStringLiteral("Error: could not evaluate '%1'");

        row("sum", "2 + 2", "4");
        row("caret is power", "2^10", "1024");
        row("blanks around", "  3*4 ", "12");
        row("tabs around", "\t3*4\t", "12");
        // 3 * 4 is 12 and 10 / 4 is 2.5, so the sum is 2 + 12 - 2.5 = 11.5.
        row("precedence", "2 + 3 * 4 - 10 / 4", "11.5");
        row("parentheses", "(2 + 3) * 4", "20");
        row("fraction", "7/2", "3.5");
        // The sum of these two doubles is not the double nearest 0.3, and the answer shows the
        // digits needed to tell them apart instead of rounding.
        row("shortest form", "0.1 + 0.2", "0.30000000000000004");
        row("third", "1/3", "0.3333333333333333");
        // The right-hand power comes first: 3**2 is 9 and 2**9 is 512. Working from the left would
        // give 8**2 = 64.
        row("power is right-associative", "2**3**2", "512");
        // Read as -(2**2); binding the sign first would give 4.
        row("power before unary minus", "-2**2", "-4");
        row("negative exponent", "2**-1", "0.5");
        row("root by power", "2^0.5", "1.4142135623730951");
        row("point without fraction", "5.", "5");
        row("point without integer", ".5 * 4", "2");
        row("negative zero prints as zero", "-0", "0");
        // This row and the next bracket the change of notation: 2^60 is written out in full, while
        // 10^21 appears with an exponent.
        row("large integral", "2^60", "1152921504606846976");
        row("beyond plain digits", "10^21", "1e+21");
        row("other decimal digits", "\u0663 + \u0664", "7");  // Arabic-Indic three and four
        row("double minus", "3--2", "5");
        row("unary plus", "+3", "3");

        row("letter", " 2*x ", invalid.arg(" 2*x "));
        row("function", "sqrt(4)", invalid.arg("sqrt(4)"));
        row("combining accent", "1\u0301", invalid.arg("1\u0301"));
        row("comma", "1,5", invalid.arg("1,5"));
        row("percent", "50%", invalid.arg("50%"));
        row("equals", "1=1", invalid.arg("1=1"));
        // Tabs are accepted around an expression but not inside it, and the next row shows that a
        // line feed is refused even at the end.
        row("inner tab", "1\t+ 2", invalid.arg("1\t+ 2"));
        row("line feed at the end", "3\n", invalid.arg("3\n"));
        // Exponent notation is refused as input although large results are printed with it, so an
        // answer such as 1e+21 cannot be used as an expression again.
        row("exponent letter", "1e5", invalid.arg("1e5"));
        // The message must quote "2^x" and not "2**x", so the received text has to be kept for it.
        row("quoted as received, before the caret rewrite", "2^x", invalid.arg("2^x"));

        row("division by zero", "1/0", failed.arg("1/0"));
        row("division by a zero sum", "1/(2-2)", failed.arg("1/(2-2)"));
        row("zero to a negative power", "0^-1", failed.arg("0^-1"));
        // The largest double is about 1.8e308, so this overflows; the answer is an error and not
        // "inf".
        row("overflow", "10^400", failed.arg("10^400"));
        // A negative number to a fractional power has no real floating-point result, so the cube
        // root -2 is not given.
        row("root of a negative", "(-8)^(1/3)", failed.arg("(-8)^(1/3)"));
        // The parameter is present, so an empty expression counts as one that cannot be evaluated,
        // not as a missing one.
        row("empty", "", failed.arg(""));
        row("operator at the end", "2+", failed.arg("2+"));
        row("open parenthesis", "(1", failed.arg("(1"));
        row("close without open", "1)", failed.arg("1)"));
        row("two points", "1.2.3", failed.arg("1.2.3"));
        row("lone point", ".", failed.arg("."));
        row("two numbers", "1 2", failed.arg("1 2"));
        row("split power", "2* *3", failed.arg("2* *3"));
        row("triple star", "2***3", failed.arg("2***3"));
        row("empty parentheses", "()", failed.arg("()"));
        // Nesting this deep could exhaust the stack of a recursive parser, so it must end in an
        // ordinary error. The row with 100 parentheses keeps the bound from being set too low.
        const QString deep = QString(10000, u'(') + u'1' + QString(10000, u')');
        row("nesting beyond the bound", deep, failed.arg(deep));
        // A chain of signs nests without any parentheses, so it needs a bound as well.
        const QString signs = QString(10000, u'-') + u'1';
        row("signs beyond the bound", signs, failed.arg(signs));
        row("nesting within the bound", QString(100, u'(') + u'1' + QString(100, u')'), "1");

        // An absent key, a value of the wrong type, text that is not JSON and a list in place of
        // an object all give the same answer.
        QTest::newRow("no expression") << R"({})"
                                       << "Error: missing 'expression' parameter";
        QTest::newRow("number, not text") << R"({"expression":4})"
                                          << "Error: missing 'expression' parameter";
        QTest::newRow("not json") << "2+2"
                                  << "Error: missing 'expression' parameter";
        QTest::newRow("list") << R"(["2+2"])"
                              << "Error: missing 'expression' parameter";
    }
    void calculate()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(calculateTool(input), expected);
    }

    void createTodo_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Holds what the adder must have received. An empty list in the error rows shows that
        // nothing is stored when the tool refuses.
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("text") << R"({"text":"Buy milk"})"
                              << R"(Added todo: "Buy milk")" << QStringList{"Buy milk"};
        QTest::newRow("blanks kept") << R"({"text":"  call Ana "})"
                                     << R"(Added todo: "  call Ana ")" << QStringList{"  call Ana "};
        // The store decides about blank texts; the tool passes them on.
        QTest::newRow("only a line feed") << R"({"text":"\n"})"
                                          << "Added todo: \"\n\"" << QStringList{"\n"};
        // Only a text of no characters at all is refused here; a lone line feed, as in the row
        // above, is passed on.
        QTest::newRow("empty") << R"({"text":""})"
                               << "Error: missing 'text' parameter" << QStringList{};
        QTest::newRow("absent") << R"({"title":"x"})"
                                << "Error: missing 'text' parameter" << QStringList{};
        QTest::newRow("number") << R"({"text":5})"
                                << "Error: missing 'text' parameter" << QStringList{};
        QTest::newRow("not json") << "Buy milk"
                                  << "Error: missing 'text' parameter" << QStringList{};
    }
    void createTodo()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QStringList, stored);
        QStringList added;
        // Takes the place of the store and records each call in order, so a text added twice would
        // show up as well.
        const TodoAdder add = [&added](const QString &text) { added.append(text); };
        QCOMPARE(createTodoTool(input, add), expected);
        QCOMPARE(added, stored);
    }

    void createTodoWithoutStore()
    {
        // The store is checked before the arguments.
        QCOMPARE(createTodoTool(R"({"text":"x"})", TodoAdder()), QStringLiteral("Error: todo store unavailable"));
        QCOMPARE(createTodoTool("nonsense", TodoAdder()), QStringLiteral("Error: todo store unavailable"));
    }

    void saveMemory_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QList<StoredMemory>>("stored");
        // Content is trimmed before it is stored and quoted, whereas the to-do tool keeps the
        // blanks.
        QTest::newRow("fact by default") << R"({"content":"  Lives in Porto \n"})"
                                         << R"(Saved to memory: "Lives in Porto" [fact])"
                                         << QList<StoredMemory>{{"Lives in Porto", "fact"}};
        QTest::newRow("category in capitals")
            << R"({"content":"Likes tea","category":"Preference"})"
            << R"(Saved to memory: "Likes tea" [preference])" << QList<StoredMemory>{{"Likes tea", "preference"}};
        QTest::newRow("instruction") << R"({"content":"Answer briefly","category":"INSTRUCTION"})"
                                     << R"(Saved to memory: "Answer briefly" [instruction])"
                                     << QList<StoredMemory>{{"Answer briefly", "instruction"}};
        QTest::newRow("context") << R"({"content":"Works at Acme","category":"context"})"
                                 << R"(Saved to memory: "Works at Acme" [context])"
                                 << QList<StoredMemory>{{"Works at Acme", "context"}};
        // The category is compared without regard to case but is not trimmed, so the leading blank
        // makes it unknown and it falls back to fact. An unknown category is never an error.
        QTest::newRow("category with a blank is no category")
            << R"({"content":"x","category":" preference"})"
            << R"(Saved to memory: "x" [fact])" << QList<StoredMemory>{{"x", "fact"}};
        QTest::newRow("unknown category") << R"({"content":"x","category":"hobby"})"
                                          << R"(Saved to memory: "x" [fact])" << QList<StoredMemory>{{"x", "fact"}};
        QTest::newRow("category a number") << R"({"content":"x","category":3})"
                                           << R"(Saved to memory: "x" [fact])" << QList<StoredMemory>{{"x", "fact"}};
        // Nothing is left after trimming, so this counts as missing.
        QTest::newRow("blank content") << R"({"content":" \n\t"})"
                                       << "Error: missing 'content' parameter" << QList<StoredMemory>{};
        QTest::newRow("no content") << R"({"category":"fact"})"
                                    << "Error: missing 'content' parameter" << QList<StoredMemory>{};
        QTest::newRow("content a list") << R"({"content":["a"]})"
                                        << "Error: missing 'content' parameter" << QList<StoredMemory>{};
        QTest::newRow("not an object") << R"("content")"
                                       << "Error: missing 'content' parameter" << QList<StoredMemory>{};
    }
    void saveMemory()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QList<StoredMemory>, stored);
        MemoryStore store;
        // Starts from an empty list, so the comparison below sees only what this row has added.
        store.setMemories({});
        const MemoryAdder add
            = [&store](const QString &content, MemoryCategory category) { store.add(content, category); };
        QCOMPARE(saveMemoryTool(input, add), expected);
        QList<StoredMemory> added;
        // Reads the result back from the store, not from the adder's arguments, and compares
        // categories by raw value because the column holds plain strings.
        for (const Memory &memory : store.memories())
            added.append({memory.content, MemoryCategories::rawValue(memory.category)});
        QCOMPARE(added, stored);
        // Storage work still queued has to finish successfully before the next row starts with a
        // new store.
        QVERIFY(storageQueue().drain());
    }

    void savingAKnownMemoryConfirmsIt()
    {
        MemoryStore store;
        store.setMemories({});
        const MemoryAdder add
            = [&store](const QString &content, MemoryCategory category) { store.add(content, category); };
        saveMemoryTool(R"({"content":"Likes tea","category":"preference"})", add);
        // The store keeps the first of two texts that differ in case only; the answer still confirms.
        QCOMPARE(saveMemoryTool(R"({"content":"likes TEA"})", add),
                 QStringLiteral(R"(Saved to memory: "likes TEA" [fact])"));
        // The adder returns nothing, so the tool cannot tell that the second text was a duplicate.
        // It answers with the spelling and default category of the second call, while the store
        // still holds the first entry alone.
        QCOMPARE(store.memories().size(), 1);
        QCOMPARE(store.memories().first().content, QStringLiteral("Likes tea"));
        QVERIFY(storageQueue().drain());
    }

    // The arguments are valid, so the missing store is the only possible reason for the error.
    void saveMemoryWithoutStore()
    {
        QCOMPARE(saveMemoryTool(R"({"content":"x"})", MemoryAdder()),
                 QStringLiteral("Error: memory store unavailable"));
    }
};

QTEST_GUILESS_MAIN(TestSimpleTools)
#include "tst_simpletools.moc"
