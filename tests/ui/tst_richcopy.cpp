#include "htmltortf.h"
#include "markdowntohtml.h"
#include "markdowntoplaintext.h"
#include "richcopy.h"
#include "richcopychecks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

class TestRichCopy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stripTags_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("summary only") << "<summary>\n  The gist\n</summary>"
                                      << "The gist\n";
        QTest::newRow("capitals and attributes") << "<DRAFT title=\"Hi\">Body</Draft>\nafter"
                                                 << "Body\nafter";
        QTest::newRow("note with kind") << "a <note kind=\"tip\">b</note> c"
                                        << "a b c";
        QTest::newRow("prose is kept") << "<notes> and <summaryx>"
                                       << "<notes> and <summaryx>";
        QTest::newRow("tags inside fenced code stay") << "```html\n<summary>Click</summary>\n```\n<summary>s</summary>"
                                                      << "```html\n<summary>Click</summary>\n```\ns";
        QTest::newRow("tags inside code spans stay") << "Use a `<summary>` child: <summary>s</summary>"
                                                     << "Use a `<summary>` child: s";
    }

    void stripTags()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QCOMPARE(stripTypedBlockTags(answer), expected);
    }

    void html_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("html");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("h4") << "#### Title"
                            << "<h4>Title</h4>";
        QTest::newRow("hash without space") << "#Title"
                                            << "<p>#Title</p>";
        QTest::newRow("paragraph lines then a list") << "one\ntwo\n\n- **three**"
                                                     << "<p>one<br>two</p>\n<ul><li><strong>three</strong></li></ul>";
        QTest::newRow("nested bullets become one list") << "- a\n  * b\n• c"
                                                        << "<ul><li>a</li><li>b</li><li>c</li></ul>";
        QTest::newRow("numbered list stays paragraph lines") << "1. a\n2. b"
                                                             << "<p>1. a<br>2. b</p>";
        QTest::newRow("quote") << "> a\n>\n> b"
                               << "<blockquote><p>a<br><br>b</p></blockquote>";
        QTest::newRow("marker without space is text") << ">a"
                                                      << "<p>&gt;a</p>";
        QTest::newRow("underscore emphasis") << "_word_. snake_case_name"
                                             << "<p><em>word</em>. snake_case_name</p>";
        QTest::newRow("strike and code") << "~~old~~ `a*b*c`"
                                         << "<p><s>old</s> <code>a*b*c</code></p>";
        QTest::newRow("escaping") << "a < b & c > d"
                                  << "<p>a &lt; b &amp; c &gt; d</p>";
        QTest::newRow("model-written markup is text")
            << "<img src=x onerror=alert(1)> <b>hi</b>"
            << "<p>&lt;img src=x onerror=alert(1)&gt; &lt;b&gt;hi&lt;/b&gt;</p>";
        QTest::newRow("link") << "[the *guide*](https://example.com/a?b=1&c=2)"
                              << "<p><a href=\"https://example.com/a?b=1&amp;c=2\">the <em>guide</em></a></p>";
        QTest::newRow("code inside link text") << "[`main.py`](https://example.com/m)"
                                               << "<p><a href=\"https://example.com/m\"><code>main.py</code></a></p>";
        QTest::newRow("mailto link") << "[me](mailto:a@example.com)"
                                     << "<p><a href=\"mailto:a@example.com\">me</a></p>";
        QTest::newRow("javascript link keeps only its text") << "[run](javascript:alert(1))"
                                                             << "<p>run)</p>";
        QTest::newRow("mixed-case javascript") << "[run]( JaVaScRiPt:alert(1))"
                                               << "<p>run)</p>";
        QTest::newRow("quote breaking out of href") << "[x](https://a\" onmouseover=\"alert(1))"
                                                    << "<p>x)</p>";
        QTest::newRow("quote encoded in href") << "[x](https://a.example/?q=\"y\")"
                                               << "<p><a href=\"https://a.example/?q=%22y%22\">x</a></p>";
        QTest::newRow("fenced code")
            << "Run:\n\n```c\n  int *p = *q;\n# comment\n\n> x < y\n```\nDone"
            << "<p>Run:</p>\n<pre><code>  int *p = *q;\n# comment\n\n&gt; x &lt; y</code></pre>\n<p>Done</p>";
        QTest::newRow("unclosed fence") << "```\n**a**"
                                        << "<pre><code>**a**</code></pre>";
        QTest::newRow("CR LF") << "a\r\nb\rc"
                               << "<p>a<br>b<br>c</p>";
    }

    void html()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, html);
        const QString actual = markdownToHTML(markdown);
        QCOMPARE(actual, html);
        QString offending;
        QVERIFY2(RichCopyChecks::onlyKnownTags(actual, &offending), qPrintable(offending));
    }

    void plainText_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("plain");
        QTest::newRow("markers go, blank lines stay")
            << "# Title\n\n> quote\n\n- item [link](https://x.example) **b** _i_ ~~s~~"
            << "Title\n\nquote\n\n- item link b i s";
        QTest::newRow("numbers and pipes stay") << "1. a\n2. b\n| x | y |"
                                                << "1. a\n2. b\n| x | y |";
        QTest::newRow("escapes untouched") << "a < b & c"
                                           << "a < b & c";
        QTest::newRow("inline code verbatim") << "Use `*p = *q` and `# x`"
                                              << "Use *p = *q and # x";
        QTest::newRow("fenced code verbatim") << "Code:\n```\nint *p = *q;\n# comment\n> not a quote\n_x_\n```\n> q"
                                              << "Code:\n```\nint *p = *q;\n# comment\n> not a quote\n_x_\n```\nq";
        QTest::newRow("blank line before a heading stays") << "text\n\n## Head\n\n> quote"
                                                           << "text\n\nHead\n\nquote";
    }

    void plainText()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, plain);
        QCOMPARE(markdownToPlainText(markdown), plain);
    }

    void rtfIsWellFormed_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("blocks and inline")
            << "# Head\n\nSome **bold**, *it*, ~~gone~~ and `code`.\n\n- one\n- two\n\n> quoted\n\n```\nif "
               "(a) { b(); } \\ done\n```"
            << QStringList{"Head", "bold", "it", "gone", "code", "one", "two", "quoted", "if (a) { b(); } \\ done"};
        QTest::newRow("link") << "See [the guide](https://example.com/g?a=1&b={2})" << QStringList{"the guide"};
        QTest::newRow("non-ASCII") << "Grüße, 東京 and 😀" << QStringList{"Grüße", "東京"};
        QTest::newRow("misnested emphasis") << "~~a **b~~ c**" << QStringList{"a", "b", "c"};
    }

    void rtfIsWellFormed()
    {
        QFETCH(QString, markdown);
        QFETCH(QStringList, words);
        const QByteArray rtf = htmlToRtf(markdownToHTML(markdown));
        const QString problem = RichCopyChecks::rtfStructureProblem(rtf);
        QVERIFY2(problem.isEmpty(), qPrintable(problem + "\n" + QString::fromLatin1(rtf)));
        QString error;
        const QString text = RichCopyChecks::unrtfText(rtf, &error);
        QVERIFY2(!text.isNull(), qPrintable(error));
        for (const QString &word : words)
            QVERIFY2(text.contains(word), qPrintable(word + " missing from:\n" + text));
    }

    void rtfFormatting()
    {
        const QByteArray rtf = htmlToRtf(markdownToHTML("**b** *i* `c` [l](https://example.com/x)\n\n- item"));
        QVERIFY(rtf.contains("\\b b"));
        QVERIFY(rtf.contains("\\i i"));
        QVERIFY(rtf.contains("\\f1 c"));
        QVERIFY(rtf.contains("HYPERLINK \"https://example.com/x\" "));
        QVERIFY(rtf.contains("\\bullet"));
        QVERIFY(htmlToRtf(markdownToHTML("Grüße")).contains("Gr\\u252\\'3f\\u223\\'3fe"));
    }

    void copyPutsThreeForms()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        copyAsRichText("<summary>\n**Done** & [x](javascript:alert(1))\n</summary>\n\n```\n*p\n```");
        const QMimeData *data = clipboard->mimeData();
        QVERIFY(data);
        for (const char *format : {"text/html", "text/rtf", "application/rtf", "text/plain"})
            QVERIFY2(data->hasFormat(format), format);
        QCOMPARE(QString::fromUtf8(data->data("text/html")),
                 QStringLiteral("<p><strong>Done</strong> &amp; x)</p>\n<pre><code>*p</code></pre>"));
        QCOMPARE(data->text(), QStringLiteral("Done & x)\n```\n*p\n```"));
        QVERIFY(data->data("text/rtf").startsWith("{\\rtf1"));
        QCOMPARE(data->data("application/rtf"), data->data("text/rtf"));
    }

    void copyEmptyAnswer()
    {
        copyAsRichText("  \n");
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(data->hasFormat("text/html"));
        QCOMPARE(data->data("text/html"), QByteArray());
        QCOMPARE(data->text(), QString());
    }
};

QTEST_MAIN(TestRichCopy)
#include "tst_richcopy.moc"
