/*
 * Checks plainTextFromHTML in three ways: a table of small inputs with exact results, a stored
 * page converted whole, and 3000 pseudo-random strings. For the random strings the expected text
 * comes from referenceConversion, which does the same job with regular expressions. The table and
 * the page pin the wanted output, while the random run reaches combinations that nobody listed.
 */
#include "htmltext.h"
#include "testdata.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The conversion written with the regular expressions themselves, for comparison with ours.
QString referenceConversion(QString text)
{
    // The lazy `*?` ends the block at the first closing tag, and `[\s\S]` lets the body run over
    // several lines. Matching is case-sensitive, so "<SCRIPT>" is left for the tag pattern and its
    // body stays as text.
    static const QRegularExpression script(QStringLiteral(R"(<script[^>]*>[\s\S]*?</script>)"));
    static const QRegularExpression style(QStringLiteral(R"(<style[^>]*>[\s\S]*?</style>)"));
    // At least one character must stand between the brackets, so "<>" stays. A second '<' is
    // accepted inside: in "<<b>>" the match is "<<b>", which leaves ">".
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    static const QRegularExpression entity(QStringLiteral("&(amp|lt|gt|nbsp|quot);"));
    // Blocks go before tags, or their bodies would stay as text. Script goes before style:
    // "<style><script></style>a</script>b" gives "b" this way round and "a b" the other way.
    text.replace(script, QString());
    text.replace(style, QString());
    text.replace(tag, QStringLiteral(" "));
    QString decoded;
    qsizetype from = 0;
    // A single pass that never rescans its output, so "&amp;lt;" ends as "&lt;" and not as "<".
    // The offsets refer to `text`, which must not change during the loop.
    for (const QRegularExpressionMatch &match : entity.globalMatch(text)) {
        decoded += QStringView(text).mid(from, match.capturedStart() - from);
        const QString name = match.captured(1);
        // The final blank stands for nbsp, the one name left over. A name added to the pattern
        // without a branch here would turn into a blank too.
        decoded += name == u"amp" ? u'&' : name == u"lt" ? u'<' : name == u"gt" ? u'>' : name == u"quot" ? u'"' : u' ';
        from = match.capturedEnd();
    }
    decoded += QStringView(text).mid(from);
    // Comes last, so that blanks made from tags and from &nbsp; collapse together with those of
    // the text.
    return decoded.simplified();
}

}  // namespace

class TestHtmlText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conversion_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("script removed") << "a<script>x()</script>b"
                                        << "ab";
        QTest::newRow("script with attributes and lines") << "a <script type=\"m\">\nif (a<b) {}\n</script> b"
                                                          << "a b";
        QTest::newRow("capital script tags stay as text") << "<SCRIPT>alert(1)</SCRIPT>text"
                                                          << "alert(1) text";
        QTest::newRow("script never closed") << "<script>var x; <p>text</p>"
                                             << "var x; text";
        // Both blocks go, leaving "bd</script>e"; the stray closing tag is then an ordinary tag
        // and becomes the blank in "bd e".
        QTest::newRow("first closing ends the script") << "<script>a</script>b<script>c</script>d</script>e"
                                                       << "bd e";
        QTest::newRow("style removed") << "<style>p { color: red }</style>Hi"
                                       << "Hi";
        QTest::newRow("paragraphs") << "<p>one</p><p>two</p>"
                                    << "one two";
        QTest::newRow("empty angle brackets are text") << "a <> b"
                                                       << "a <> b";
        QTest::newRow("lone less-than") << "x < y"
                                        << "x < y";
        // "< 2 and 3 >" fits the tag pattern, so the words between the brackets are lost.
        QTest::newRow("angle brackets around words are a tag") << "1 < 2 and 3 > 2"
                                                               << "1 2";
        QTest::newRow("doubled opening") << "<<b>>"
                                         << ">";
        QTest::newRow("five entities") << "&amp; &lt; &gt; a&nbsp;b &quot;q&quot;"
                                       << "& < > a b \"q\"";
        QTest::newRow("escaped entity decoded once") << "&amp;lt;b&amp;gt;"
                                                     << "&lt;b&gt;";
        QTest::newRow("decoded tags are text") << "&lt;b&gt;bold&lt;/b&gt;"
                                               << "<b>bold</b>";
        QTest::newRow("other entities stay") << "&#39; &eacute; &AMP; &amp"
                                             << "&#39; &eacute; &AMP; &amp";
        QTest::newRow("white space collapsed") << "a\t\n b\u00a0c\u2003d\r\n\u2028e  "
                                               << "a b c d e";
        QTest::newRow("only a blank entity") << "&nbsp;"
                                             << "";
        QTest::newRow("only markup") << "<script>x</script><style>y</style><div></div>"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    // Runs once for each row of conversion_data; the names fetched must match the column names
    // there.
    void conversion()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(plainTextFromHTML(html), text);
    }

    void page()
    {
        QCOMPARE(plainTextFromHTML(QString::fromUtf8(TestData::read("tools-web/page.html"))),
                 QStringLiteral("Harbour & Bridges Harbour & Bridges The Ponte Lu&iacute;s I crosses the Douro "
                                "&mdash; six bridges in all. Opening hours: 9&ndash;17, \"weather permitting\". "
                                "Ribeira Gaia Write &lt;b&gt; to show a tag; &#169; 2024."));
    }

    // Our linear scan gives what the regular expressions give, on markup of every shape.
    void agreesWithTheRegularExpressions()
    {
        // Halves such as "<script", "&" and "amp;" let tags and entities form across the joins:
        // "&", "amp;" and "lt;" together make "&amp;lt;".
        const QStringList pieces
            = {"<script", "<script>", "</script>", "<style", "<style>", "</style>", "<SCRIPT>", "<",      ">", "<>",
               "<p>",     "</p>",     "a",         "b c",    " ",       "\n",       "\t",       "\u00a0", "&", "&amp;",
               "&lt;",    "&gt;",     "&nbsp;",    "&quot;", "amp;",    "lt;",      "\"",       "=",      "/", "x"};
        // The fixed seed gives the same strings on each run, so a failure can be repeated.
        // Changing the list above changes the strings too.
        QRandomGenerator random(4103);
        for (int i = 0; i < 3000; ++i) {
            QString html;
            const int length = 1 + int(random.bounded(30));
            for (int j = 0; j < length; ++j)
                html += pieces[random.bounded(int(pieces.size()))];
            QCOMPARE(plainTextFromHTML(html), referenceConversion(html));
        }
    }
};

QTEST_GUILESS_MAIN(TestHtmlText)
#include "tst_htmltext.moc"
