/*
 * Holds Graphemes::count and Graphemes::left to one table, in which a row gives a text, its number
 * of characters and its first three. Each row goes through both functions, so counting and cutting
 * must agree on where a character ends; a cut at zero must give an empty string.
 */
#include "graphemes.h"

#include <QtTest>

// Counts and cuts as a reader sees characters; the quick paths for plain text must agree with
// the boundary finder wherever a cluster spans code units.
class TestGraphemes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void measure_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstThree");
        const auto row = [](const char *name, const char *text, int count, const char *firstThree) {
            QTest::newRow(name) << QString::fromUtf8(text) << count << QString::fromUtf8(firstThree);
        };
        row("ASCII", "abcdef", 6, "abc");
        row("Latin-1", "Grüße", 5, "Grü");
        // Seven code units make six characters: the accent belongs to the "c", so the first three
        // characters take four units.
        row("a combining mark right after the cut",
            "abc\xcc\x81"
            "def",
            6, "abc\xcc\x81");
        row("a combining mark before the cut", "ae\xcc\x81xyz", 5, "ae\xcc\x81x");
        row("CR LF at the cut", "ab\r\ncd", 5, "ab\r\n");
        row("CR LF inside", "a\r\nbcd", 5, "a\r\nb");
        row("a lone CR", "a\rbcd", 5, "a\rb");
        // Two code points and four UTF-16 units count as one character.
        row("emoji with a skin tone", "\xf0\x9f\x91\x8b\xf0\x9f\x8f\xbdxy", 3, "\xf0\x9f\x91\x8b\xf0\x9f\x8f\xbdxy");
        row("Hangul jamo", "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8xyz", 4, "\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8xy");
        row("shorter than the cut", "ab", 2, "ab");
        row("empty", "", 0, "");
    }
    void measure()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, firstThree);
        QCOMPARE(Graphemes::count(text), count);
        QCOMPARE(Graphemes::left(text, 3), firstThree);
        QCOMPARE(Graphemes::left(text, 0), QString());
    }
};

QTEST_GUILESS_MAIN(TestGraphemes)
#include "tst_graphemes.moc"
