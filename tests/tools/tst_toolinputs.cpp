/*
 * Checks the helpers that turn a model's tool-call text into usable values, and the one that caps
 * long tool output. toolArguments reads the text into a JSON object from which stringArgument and
 * limitParam pick values, while jsonStringParam and capToolOutput are fed directly. Qt Test runs a
 * slot once for each row of the slot with the same name plus _data, and the rows share no state.
 */
#include "toolarguments.h"
#include "tooloutputcap.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

QJsonValue parsedValue(const QByteArray &json)
{
    // Undefined stands for an absent argument, which is not the same as a JSON null. Other values
    // are wrapped in brackets because QJsonDocument holds only an object or an array at the top
    // level: 7 is parsed as [7] and its first element is returned.
    if (json.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    return QJsonDocument::fromJson("[" + json + "]").array().first();
}

QString repeated(const QString &unit, int count)
{
    QString text;
    text.reserve(unit.size() * count);
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

const QString kNoteStart = QStringLiteral("\n\n… (truncated, ");
const QString kNoteEnd = QStringLiteral(" chars elided. Re-run with narrower params if you need more.)");

}  // namespace

class TestToolInputs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void argumentObject_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("keys");
        // keys() returns the names sorted, so an input with b before a still compares equal to a,
        // b.
        QTest::newRow("object") << R"({"b":1,"a":"x"})" << QStringList{"a", "b"};
        QTest::newRow("empty object") << "{}" << QStringList{};
        QTest::newRow("empty text") << "" << QStringList{};
        QTest::newRow("not json") << "query: cats" << QStringList{};
        QTest::newRow("array") << R"([{"a":1}])" << QStringList{};
        QTest::newRow("single value") << R"("a")" << QStringList{};
        // One stray character after a valid object loses the whole object; key a is not salvaged.
        QTest::newRow("trailing garbage") << R"({"a":1} x)" << QStringList{};
    }
    void argumentObject()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, keys);
        QCOMPARE(toolArguments(input).keys(), keys);
    }

    void stringArgumentTakesStringsOnly()
    {
        const QJsonObject arguments = toolArguments(R"({"s":" x ","n":5,"b":true,"o":{},"z":null})");
        QCOMPARE(stringArgument(arguments, "s"), std::optional<QString>(" x "));
        QCOMPARE(stringArgument(arguments, "S"), std::nullopt);  // keys keep their case
        for (const char *key : {"n", "b", "o", "z", "missing"})
            QCOMPARE(stringArgument(arguments, key), std::nullopt);
    }

    void limit_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<qint64>("limit");
        // 20 is the fallback for a limit that cannot be read as a whole number. Nothing is
        // clamped: 0, -3 and -4 come back as given.
        QTest::newRow("absent") << "{}" << qint64(20);
        QTest::newRow("text") << R"({"limit":"15"})" << qint64(15);
        QTest::newRow("text with plus") << R"({"limit":"+15"})" << qint64(15);
        QTest::newRow("negative text") << R"({"limit":"-3"})" << qint64(-3);
        QTest::newRow("leading blank") << R"({"limit":" 15"})" << qint64(20);
        QTest::newRow("trailing blank") << R"({"limit":"15 "})" << qint64(20);
        QTest::newRow("sign only") << R"({"limit":"-"})" << qint64(20);
        QTest::newRow("empty text") << R"({"limit":""})" << qint64(20);
        QTest::newRow("words") << R"({"limit":"ten"})" << qint64(20);
        QTest::newRow("other digits") << R"({"limit":"١٥"})" << qint64(20);
        // Twenty digits exceed the qint64 maximum of 9223372036854775807, so the fallback applies
        // rather than a wrapped or clamped number.
        QTest::newRow("twenty nines") << R"({"limit":"99999999999999999999"})" << qint64(20);
        QTest::newRow("largest") << R"({"limit":"9223372036854775807"})" << qint64(9223372036854775807LL);
        QTest::newRow("number") << R"({"limit":15})" << qint64(15);
        QTest::newRow("zero") << R"({"limit":0})" << qint64(0);
        QTest::newRow("negative number") << R"({"limit":-4})" << qint64(-4);
        QTest::newRow("integral float") << R"({"limit":15.0})" << qint64(15);
        QTest::newRow("fraction") << R"({"limit":15.5})" << qint64(20);
        // 1e300 has no fraction but lies outside qint64, so being whole is not enough; converting
        // such a double to an integer is undefined in C++.
        QTest::newRow("huge number") << R"({"limit":1e300})" << qint64(20);
        QTest::newRow("boolean") << R"({"limit":true})" << qint64(20);
        QTest::newRow("null") << R"({"limit":null})" << qint64(20);
        QTest::newRow("list") << R"({"limit":[5]})" << qint64(20);
    }
    void limit()
    {
        QFETCH(QString, input);
        QFETCH(qint64, limit);
        QCOMPARE(limitParam(toolArguments(input)), limit);
    }

    void jsonString_data()
    {
        QTest::addColumn<QByteArray>("value");  // empty: no value at all
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("text");
        QTest::newRow("no value") << QByteArray() << false << QString();
        QTest::newRow("two blanks") << QByteArray(R"("  ")") << false << QString();
        QTest::newRow("line feed") << QByteArray(R"("\n")") << false << QString();
        // Blanks decide only whether a string counts as present; they are not trimmed from the one
        // returned. Text that looks like JSON is not rewritten either, unlike the real array in
        // the next row, which comes back compact.
        QTest::newRow("text kept with its blanks") << QByteArray(R"(" [1] ")") << true << " [1] ";
        QTest::newRow("array") << QByteArray("[1, 2]") << true << "[1,2]";
        QTest::newRow("object") << QByteArray(R"({"f": [1, {"g": "h"}]})") << true << R"({"f":[1,{"g":"h"}]})";
        QTest::newRow("null") << QByteArray("null") << false << QString();
        QTest::newRow("number") << QByteArray("7") << false << QString();
        QTest::newRow("boolean") << QByteArray("false") << false << QString();
    }
    void jsonString()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, present);
        QFETCH(QString, text);
        const std::optional<QString> result = jsonStringParam(parsedValue(value));
        // QCOMPARE leaves the function on a mismatch, so the optional is dereferenced below only
        // when it holds a value.
        QCOMPARE(result.has_value(), present);
        if (present)
            QCOMPARE(*result, text);
    }

    void outputCap_data()
    {
        const QString family = QStringLiteral("👨‍👩‍👧");  // five code points, one character
        const QString accented = QStringLiteral("e\u0301");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("elided");  // 0: returned unchanged
        QTest::newRow("short") << "a" << 10 << 0;
        // The cap is 32768 characters as a reader sees them, and elided is the count minus that:
        // 40000 - 32768 = 7232. The family emoji takes 8 UTF-16 units, so 32768 of them are 262144
        // units and still pass uncut.
        QTest::newRow("exactly the cap") << "a" << 32768 << 0;
        QTest::newRow("one over") << "a" << 32769 << 1;
        QTest::newRow("forty thousand") << "a" << 40000 << 7232;
        QTest::newRow("emoji at the cap") << family << 32768 << 0;
        QTest::newRow("emoji one over") << family << 32769 << 1;
        QTest::newRow("combining marks over") << accented << 32800 << 32;
    }
    void outputCap()
    {
        QFETCH(QString, unit);
        QFETCH(int, count);
        QFETCH(int, elided);
        const QString text = repeated(unit, count);
        const QString capped = capToolOutput(text);
        if (elided == 0) {
            QCOMPARE(capped, text);
            return;
        }
        QCOMPARE(capped, repeated(unit, 32768) + kNoteStart + QString::number(elided) + kNoteEnd);
    }
};

QTEST_GUILESS_MAIN(TestToolInputs)
#include "tst_toolinputs.moc"
