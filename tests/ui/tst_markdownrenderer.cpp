/*
 * Turns Markdown into styled blocks and spans and checks text, fonts, links, containers and
 * caching without building a document. Most tests are tables: Qt Test calls the slot ending in
 * _data first and then runs its partner once per row, which fetches the columns by name. Styles
 * are looked up by a piece of visible text through two helpers, since the tests do not know span
 * positions. The cache is shared by all tests in the process, so the one that counts exact
 * additions has to stay first. Tests that must not depend on cached results call the uncached
 * function instead.
 */
#include "blockmarkdownlayout.h"
#include "flatanswerlayout.h"
#include "markdownrenderer.h"
#include "markdownwarmup.h"
#include "testdata.h"

#include <QFile>
#include <QtTest>
#include <thread>

namespace {

// The trailing slash is deliberate input: links built from this base must not end up with two
// slashes.
const QString erp = QStringLiteral("https://erp.example.com/");

// The spans that cover [from, from + length) of the plain text.
QList<StyledSpan> spansAt(const StyledText &text, const QString &needle)
{
    QList<StyledSpan> out;
    for (const StyledBlock &block : text.blocks) {
        const qsizetype at = block.text.indexOf(needle);
        if (at < 0)
            continue;
        for (const StyledSpan &span : block.spans) {
            // Overlap of two half-open ranges. For a needle at 2 with length 4, a span over 0 to 2
            // ends too early and one starting at 6 starts too late; a span from 5 onwards counts
            // although it covers just the last character.
            if (span.start < at + needle.size() && span.start + span.length > at)
                out.append(span);
        }
        return out;
    }
    return out;
}

// The single style of a piece of text; fails when the piece has several.
CharStyle styleOf(const StyledText &text, const QString &needle)
{
    const QList<StyledSpan> spans = spansAt(text, needle);
    // Two spans count as several even when their styles are equal, so a needless split of a run
    // shows up here too.
    if (spans.size() != 1) {
        qWarning().noquote() << "no single style for" << needle << "in\n" << text.describe();
        CharStyle none;
        // No test expects a size of -1, so a caller that compares the size fails; the warning
        // above tells which piece of text was to blame.
        none.pointSize = -1;
        return none;
    }
    return spans.first().style;
}

}  // namespace

class TestMarkdownRenderer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs first, while the cache is nearly empty, so that the count it checks is exact.
    void warmUpRendersThePiecesTheViewsShow()
    {
        const QString answer = QStringLiteral("warm <summary>The summary</summary>\nPlain line\n> A quote\n");
        const int before = renderCacheCount();
        // The warm-up is a callable that takes the answers as its argument and asks the lambda for
        // the options. The empty second answer must not add an entry.
        std::thread worker(markdownWarmUp([] { return RenderOptions{erp}; }), QStringList{answer, QString()});
        // The count is only settled once the worker has finished.
        worker.join();
        // The answer, the summary, the plain run before it, the plain line and the quote.
        QCOMPARE(renderCacheCount(), before + 5);
        // Uses the same options as the warm-up, so this must be a hit: the count stays where it
        // was, which proves that the quote was stored under the key a view would ask for.
        const auto first = renderMarkdown(QStringLiteral("A quote"), RenderOptions{erp});
        QCOMPARE(renderCacheCount(), before + 5);
        QCOMPARE(first->plainText(), QStringLiteral("A quote"));
    }

    // Two sources in two themes, so four listings in all; a new row needs a listing of its own.
    void golden_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("theme");
        QTest::newRow("mixed answer") << "mixed.md"
                                      << "answer";
        QTest::newRow("tables and extensions") << "tables.md"
                                               << "answer";
        QTest::newRow("mixed answer, chat theme") << "mixed.md"
                                                  << "chat";
        QTest::newRow("tables, chat theme") << "tables.md"
                                            << "chat";
    }

    // The styled runs of representative answers, compared with reviewed listings.
    // VELNORA_UPDATE_GOLDEN=1 rewrites the listings.
    void golden()
    {
        QFETCH(QString, source);
        QFETCH(QString, theme);
        const QString markdown = QString::fromUtf8(TestData::read("answer/" + source));
        // Rendered without the cache, so the listing reflects a fresh run with exactly this theme.
        const QString actual
            = renderMarkdownUncached(markdown, RenderOptions{erp}, MarkdownTheme::named(theme)).describe();
        // Builds the listing's name from source and theme: "mixed.md" with "chat" gives
        // "answer/mixed.chat.styled".
        const QString goldenName = "answer/" + QString(source).replace(".md", "." + theme + ".styled");
        // Only asks whether the variable is set, so a value of 0 rewrites the listings as well.
        // The file object ends with this block, which closes the file and flushes it before the
        // comparison below reads it back.
        if (qEnvironmentVariableIsSet("VELNORA_UPDATE_GOLDEN")) {
            QFile out(TestData::path(goldenName));
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(actual.toUtf8());
        }
        QCOMPARE(actual, QString::fromUtf8(TestData::read(goldenName)));
    }

    void fonts_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("italic");
        QTest::newRow("strong") << "A **bold** word"
                                << "bold" << 600 << false;
        // The leading space is part of the piece: the bold word splits the sentence into three
        // spans, and the space belongs to the third.
        QTest::newRow("rest of the sentence") << "A **bold** word"
                                              << " word" << 400 << false;
        QTest::newRow("emphasis") << "An *italic* word"
                                  << "italic" << 400 << true;
        // Strong and emphasis together give 700, not the 600 of strong alone.
        QTest::newRow("both") << "A ***loud*** word"
                              << "loud" << 700 << true;
        // A heading looks like body text in the default theme; chatThemeBlocks checks the larger,
        // bolder one of the chat theme.
        QTest::newRow("heading in the body font") << "# Title"
                                                  << "Title" << 400 << false;
    }

    // Size, colour, letter spacing and family are the same for all rows; only weight and italic
    // vary with the markup.
    void fonts()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, piece);
        QFETCH(int, weight);
        QFETCH(bool, italic);
        const auto text = renderMarkdown(markdown);
        const CharStyle style = styleOf(*text, piece);
        QCOMPARE(style.pointSize, 14.0);
        QCOMPARE(style.weight, weight);
        QCOMPARE(style.italic, italic);
        QCOMPARE(style.foreground, qRgb(235, 235, 235));
        QCOMPARE(style.letterSpacing, 0.1);
        QCOMPARE(style.family, CharStyle::Family::Body);
    }

    void codeIsMonospaced_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<qreal>("pointSize");
        QTest::addColumn<bool>("inFrame");
        QTest::newRow("inline") << "answer"
                                << "Use `ls -l` now"
                                << "ls -l" << 13.0 << false;
        // A code block is one styled block, its lines joined by U+2028, so the piece that spans
        // both lines can still be found as one.
        QTest::newRow("block") << "answer"
                               << "Run:\n\n```sh\nls -l\ncd /tmp\n```\n\nDone."
                               << "ls -l\u2028cd /tmp" << 12.0 << true;
        QTest::newRow("block in a list item") << "answer"
                                              << "- Run:\n\n  ```\n  ls\n  ```"
                                              << "ls" << 12.0 << true;
        // Outside code a line starting with "Sources:" is dimmed to 11 points; keeping 12 shows
        // that the dimming leaves code alone.
        QTest::newRow("source line in a block, not dimmed") << "answer"
                                                            << "```\nSources: none\n```"
                                                            << "Sources: none" << 12.0 << true;
        QTest::newRow("inline in a table cell") << "cell"
                                                << "`draining`"
                                                << "draining" << 11.0 << false;
        QTest::newRow("inline while streaming") << "chat"
                                                << "Use `ls -l` now"
                                                << "ls -l" << 13.0 << false;
    }

    // Code reads as code wherever an answer shows it: monospaced, on a faint ground, a block
    // in a frame of its own.
    void codeIsMonospaced()
    {
        QFETCH(QString, theme);
        QFETCH(QString, markdown);
        QFETCH(QString, piece);
        QFETCH(qreal, pointSize);
        QFETCH(bool, inFrame);
        const StyledText text = renderMarkdownUncached(markdown, {}, MarkdownTheme::named(theme));
        const CharStyle style = styleOf(text, piece);
        QCOMPARE(style.family, CharStyle::Family::Monospace);
        QCOMPARE(style.pointSize, pointSize);
        QCOMPARE(style.letterSpacing, 0.0);
        // Finds the block again by its text because styleOf gives only the style, not the block it
        // came from.
        const auto block = std::find_if(text.blocks.cbegin(), text.blocks.cend(),
                                        [&](const StyledBlock &b) { return b.text.contains(piece); });
        QVERIFY(block != text.blocks.cend());
        // The ground is painted once: for a block by its container, with the characters left
        // transparent, and for inline code by the characters, with no container.
        if (inFrame) {
            QCOMPARE(block->text, piece);  // no list marker inside the frame
            QCOMPARE(block->containers.size(), 1);
            QCOMPARE(block->containers.first().kind, StyledContainer::Kind::Code);
            QVERIFY(qAlpha(block->containers.first().background) > 0);
            QCOMPARE(qAlpha(style.background), 0);
        } else {
            QVERIFY(block->containers.isEmpty());
            QVERIFY(qAlpha(style.background) > 0);
        }
        // The text around the code keeps the body font.
        for (const StyledBlock &other : text.blocks) {
            for (const StyledSpan &span : other.spans) {
                // Spans holding the piece are the code itself and were checked above; what
                // remains, such as "Use " and " now", must be in the body font.
                if (!other.text.mid(span.start, span.length).contains(piece))
                    QCOMPARE(span.style.family, CharStyle::Family::Body);
            }
        }
    }

    void flattening_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("plain");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("heading and paragraph") << "# Title\n\nBody text"
                                               << "Title\nBody text";
        QTest::newRow("unordered list") << "- one\n- two"
                                        << "\u2022  one\n\u2022  two";
        QTest::newRow("ordered list") << "1. one\n2. two"
                                      << "1. one\n2. two";
        QTest::newRow("ordered list from 7") << "7. one\n8. two"
                                             << "7. one\n8. two";
        // Nesting does not show in the plain text, since the indent is kept in the block's style
        // and not written as spaces. nestedListsKeepTheirDepth checks it there.
        QTest::newRow("ordered inside unordered") << "- outer\n  1. inner\n  2. more"
                                                  << "\u2022  outer\n1. inner\n2. more";
        QTest::newRow("ordered inside ordered") << "1. outer\n   1. inner\n   2. more\n2. next"
                                                << "1. outer\n1. inner\n2. more\n2. next";
        QTest::newRow("unordered inside ordered") << "3. outer\n   - inner"
                                                  << "3. outer\n\u2022  inner";
        // A later paragraph of an item repeats the item's marker, so the second block reads "1.
        // again" and not "2. again".
        QTest::newRow("second paragraph of an item") << "1. first\n\n   again"
                                                     << "1. first\n1. again";
        // The second line has no marker, yet it continues the quoted paragraph, so the line break
        // turns into a space.
        QTest::newRow("quote marker removed") << "> quoted\nplain"
                                              << "quoted plain";
        QTest::newRow("soft break is a space") << "one\ntwo"
                                               << "one two";
        // Inline tags vanish but the words between them stay, while an HTML block is dropped
        // together with its content.
        QTest::newRow("raw html omitted") << "a <b>bold</b> c\n\n<div>\nblock\n</div>\n\nend"
                                          << "a bold c\nend";
        QTest::newRow("image keeps its text") << "![a chart](https://example.com/c.png)"
                                              << "a chart";
        QTest::newRow("code keeps its quote markers") << "```\n> not a quote\n>> x\n```"
                                                      << "> not a quote\n>> x";
        // Depth far beyond real answers: rendering has to get through 2000 levels and still keep
        // the text.
        QTest::newRow("deeply nested quotes") << QString("> ").repeated(2000) + "deep"
                                              << "deep";
        // 500 nested markers with a single item give one bullet, not 500.
        QTest::newRow("deeply nested lists") << QString("- ").repeated(500) + "item"
                                             << "\u2022  item";
    }

    // Checks plainText(), which puts each block on its own line and shows the line breaks within
    // code as newlines.
    void flattening()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, plain);
        QCOMPARE(renderMarkdown(markdown)->plainText(), plain);
    }

    void stripQuoteMarkers_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one marker") << "> a\nb"
                                    << "a\nb";
        // One call removes one level, so a nested quote comes out as a quote.
        QTest::newRow("two markers keep the second") << ">> a"
                                                     << "> a";
        // The two spaces before the marker stay, and of the two behind it one goes with the
        // marker: 2 + 1 gives the three spaces expected.
        QTest::newRow("indent stays, one space goes") << "  >  a"
                                                      << "   a";
        // Only a marker at the start of a line counts, apart from indent before it.
        QTest::newRow("no quote: unchanged") << "a > b"
                                             << "a > b";
        // The line between the fences keeps its marker; stripping resumes after the closing fence,
        // so "> b" becomes "b".
        QTest::newRow("fenced code unchanged") << "~~~\n> a\n~~~\n> b"
                                               << "~~~\n> a\n~~~\nb";
    }

    void stripQuoteMarkers()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        // The leading colons are needed: inside the class the plain name means this test slot,
        // which hides the function under test.
        QCOMPARE(::stripQuoteMarkers(markdown), expected);
    }

    // The last two columns name a piece that must be dimmed and one that must keep the normal
    // size; an empty dimmed column means that nothing is expected to be dimmed.
    void dimming_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("dimmed");
        QTest::addColumn<QString>("notDimmed");
        QTest::newRow("sources line") << "Intro\n\nSources: a.md, b.md"
                                      << "Sources: a.md, b.md"
                                      << "Intro";
        // Dimming may start inside a sentence. The space before "Based" still belongs to the
        // normal span.
        QTest::newRow("based on mid-sentence") << "We chose it Based on the wiki"
                                               << "Based on the wiki"
                                               << "We chose it ";
        QTest::newRow("lower case is not dimmed") << "sources: a.md" << QString() << "sources: a.md";
        // The next paragraph must be back at full size, so dimming does not run on to the end of
        // the answer.
        QTest::newRow("through the end of its line only") << "References: x\n\nNext paragraph"
                                                          << "References: x"
                                                          << "Next paragraph";
    }

    void dimming()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, dimmed);
        QFETCH(QString, notDimmed);
        const auto text = renderMarkdown(markdown);
        if (!dimmed.isEmpty()) {
            // Dimmed text may consist of several spans, so each one that touches it is checked
            // instead of asking for a single style.
            for (const StyledSpan &span : spansAt(*text, dimmed)) {
                QCOMPARE(span.style.pointSize, 11.0);
                QCOMPARE(span.style.foreground, qRgb(115, 115, 115));
            }
            // The loop above passes without a check when nothing is found, so the piece must also
            // be shown to exist.
            QVERIFY(!spansAt(*text, dimmed).isEmpty());
        }
        const CharStyle plain = styleOf(*text, notDimmed);
        QCOMPARE(plain.pointSize, 14.0);
    }

    // Dimming changes the size and leaves the weight from the markup alone, so both show in one
    // span.
    void dimmingKeepsBold()
    {
        const auto text = renderMarkdown("Sources: **main** file");
        const CharStyle style = styleOf(*text, "main");
        QCOMPARE(style.pointSize, 11.0);
        QCOMPARE(style.weight, 600);
    }

    void ticketLinks_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("link");
        // Without a base there is nothing to link to, and the ticket number stays ordinary text.
        QTest::newRow("no base URL") << ""
                                     << "HD-1234"
                                     << "";
        QTest::newRow("help desk, trailing slash dropped") << "https://erp.example.com/"
                                                           << "HD-1234"
                                                           << "https://erp.example.com/app/hd-ticket/HD-1234";
        QTest::newRow("issue with series") << "https://erp.example.com"
                                           << "ISS-2024-12345"
                                           << "https://erp.example.com/app/issue/ISS-2024-12345";
        QTest::newRow("issue") << "https://erp.example.com"
                               << "ISS-12345"
                               << "https://erp.example.com/app/issue/ISS-12345";
        // The series prefix picks the path: HD leads to hd-ticket, while ISS and ABC lead to
        // issue.
        QTest::newRow("other series") << "https://erp.example.com"
                                      << "ABC-2024-12345"
                                      << "https://erp.example.com/app/issue/ABC-2024-12345";
        // Two digits are not enough for a ticket number, so ordinary codes of that shape stay
        // text.
        QTest::newRow("too few digits") << "https://erp.example.com"
                                        << "HD-12"
                                        << "";
        QTest::newRow("lower case") << "https://erp.example.com"
                                    << "hd-1234"
                                    << "";
        // The base is not completed with a scheme; without one no link is made.
        QTest::newRow("base without a scheme") << "erp.example.com"
                                               << "HD-1234"
                                               << "";
    }

    // The id stands in the middle of a sentence. Linked, it is a span of its own; unlinked, it is
    // part of the sentence's one span, and styleOf accepts both.
    void ticketLinks()
    {
        QFETCH(QString, base);
        QFETCH(QString, id);
        QFETCH(QString, link);
        const auto text = renderMarkdown("See " + id + " today", RenderOptions{base});
        const CharStyle style = styleOf(*text, id);
        QCOMPARE(style.link, link);
        if (!link.isEmpty()) {
            QCOMPARE(style.underline, true);
            QCOMPARE(style.foreground, qRgb(89, 153, 255));
        }
    }

    // An empty link column means that the address is refused; the script, data and relative rows
    // check this.
    void onlySafeLinksAreLinks_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("link");
        QTest::newRow("https") << "[x](https://example.com/a)"
                               << "https://example.com/a";
        QTest::newRow("mailto") << "[x](mailto:a@example.com)"
                                << "mailto:a@example.com";
        QTest::newRow("obsidian") << "[x](obsidian://open?path=a)"
                                  << "obsidian://open?path=a";
        QTest::newRow("javascript") << "[x](javascript:alert(1))"
                                    << "";
        QTest::newRow("data") << "[x](data:text/html,hi)"
                              << "";
        QTest::newRow("relative") << "[x](notes/a.md)"
                                  << "";
        QTest::newRow("autolink") << "www.example.com"
                                  << "http://www.example.com";
    }

    void onlySafeLinksAreLinks()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, link);
        const auto text = renderMarkdown(markdown);
        // Taking the first block of an empty list would be undefined, so this has to stop the test
        // before the next line.
        QVERIFY(!text->blocks.isEmpty());
        QCOMPARE(text->blocks.first().spans.first().style.link, link);
    }

    // Compares addresses, not contents: a repeated call must hand out the very same object.
    // Holding on to the first result keeps its address from being reused by a new one.
    void cacheReturnsTheSameResult()
    {
        const auto first = renderMarkdown("cache **me**");
        QCOMPARE(renderMarkdown("cache **me**").get(), first.get());
        // One missing asterisk makes a different source, hence a different object.
        QVERIFY(renderMarkdown("cache **me*").get() != first.get());
        const auto empty = renderMarkdown(QString());
        // Empty input gives a result without blocks, not a null pointer, and repeated calls share
        // that object as well.
        QVERIFY(empty->blocks.isEmpty());
        QCOMPARE(renderMarkdown(QString()).get(), empty.get());
    }

    // A change of the ERP URL links cached answers to the new desk at once.
    void cacheKeyHoldsTheSettings()
    {
        const QString markdown = "Ticket HD-5555";
        const auto a = renderMarkdown(markdown, RenderOptions{"https://a.example.com"});
        const auto b = renderMarkdown(markdown, RenderOptions{"https://b.example.com"});
        QCOMPARE(styleOf(*a, "HD-5555").link, "https://a.example.com/app/hd-ticket/HD-5555");
        QCOMPARE(styleOf(*b, "HD-5555").link, "https://b.example.com/app/hd-ticket/HD-5555");
        // Rendering for the second base must not have displaced the first result: both stand side
        // by side under their own keys.
        QCOMPARE(renderMarkdown(markdown, RenderOptions{"https://a.example.com"}).get(), a.get());
        // The theme is part of the key too; otherwise the chat view could be handed a result in
        // the answer theme.
        const auto chat = renderMarkdown(markdown, RenderOptions{"https://a.example.com"}, MarkdownTheme::chat());
        QVERIFY(chat.get() != a.get());
    }

    void cacheHoldsAtMost500()
    {
        // 700 different texts are more than the cache holds. The count must then equal the limit
        // exactly, so older entries make room without the whole cache being emptied.
        for (int i = 0; i < 700; ++i)
            renderMarkdown(QStringLiteral("entry %1").arg(i));
        QCOMPARE(renderCacheCount(), renderCacheLimit);
        // Two calls for the same text must still share one object, so a full cache goes on storing
        // and serving entries.
        const auto recent = renderMarkdown(QStringLiteral("entry 699"));
        QCOMPARE(renderMarkdown(QStringLiteral("entry 699")).get(), recent.get());
    }

    void concurrentRendering()
    {
        QStringList texts;
        // Gives the ids HD-1000 to HD-1299. With headings, lists, bold text, links and a dimmed
        // line, each text takes several paths through the renderer.
        for (int i = 0; i < 300; ++i)
            texts << QStringLiteral("# Item %1\n\n- **HD-%2** with *text*\n\nSources: x").arg(i).arg(1000 + i);
        std::vector<std::thread> threads;
        // All eight threads go through the same list, so they often ask for the same key at about
        // the same time. The list is captured by reference and only read until the threads are
        // joined.
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&texts] {
                for (const QString &text : texts)
                    renderMarkdown(text, RenderOptions{erp});
            });
        // Destroying a thread that has not been joined ends the program, so this must come before
        // anything that can leave the test early.
        for (std::thread &t : threads)
            t.join();
        // Compares by value with a fresh uncached render: whichever thread stored an entry, its
        // content must be what a single thread would get.
        for (const QString &text : texts)
            QCOMPARE(*renderMarkdown(text, RenderOptions{erp}),
                     renderMarkdownUncached(text, RenderOptions{erp}, MarkdownTheme::answer()));
    }

    void chatThemeBlocks()
    {
        const auto text = renderMarkdown("# Head\n\nBody `code` and **strong**\n\n> quoted\n\n```\nline 1\nline 2\n```",
                                         {}, MarkdownTheme::chat());
        QCOMPARE(styleOf(*text, "Head").pointSize, 20.0);
        QCOMPARE(styleOf(*text, "Head").weight, 700);
        QCOMPARE(styleOf(*text, "code").family, CharStyle::Family::Monospace);
        QCOMPARE(styleOf(*text, "code").pointSize, 13.0);
        QCOMPARE(qAlpha(styleOf(*text, "code").background), 26);
        QCOMPARE(styleOf(*text, "strong").weight, 600);
        QCOMPARE(styleOf(*text, "quoted").foreground, qRgb(242, 242, 242));
        // The blocks follow the source: heading 0, body 1, quote 2, code 3.
        const StyledBlock &quote = text->blocks[2];
        QCOMPARE(quote.containers.size(), 1);
        QCOMPARE(quote.containers.first().kind, StyledContainer::Kind::Quote);
        QCOMPARE(quote.containers.first().barWidth, 3.0);
        const StyledBlock &code = text->blocks[3];
        QCOMPARE(code.text, QStringLiteral("line 1\u2028line 2"));
        QCOMPARE(code.containers.first().kind, StyledContainer::Kind::Code);
        QCOMPARE(code.containers.first().padding, 10.0);
        QCOMPARE(styleOf(*text, "line 1").pointSize, 12.0);
    }

    // Each level of a nested list stands one indent further in, code in an item in line with the
    // item's text; hostile nesting stops indenting at the deepest level kept.
    void nestedListsKeepTheirDepth()
    {
        const auto text
            = renderMarkdown("- one\n  - two\n    1. three\n\n       ```\n       code\n       ```\n- one again");
        // Taken from the theme, so the checks hold for whatever indent it sets.
        const qreal indent = MarkdownTheme::answer().listIndent;
        QCOMPARE(text->plainText(), QStringLiteral("\u2022  one\n\u2022  two\n1. three\ncode\n\u2022  one again"));
        QCOMPARE(text->blocks[0].style.leftIndent, 0.0);
        QCOMPARE(text->blocks[1].style.leftIndent, indent);
        QCOMPARE(text->blocks[2].style.leftIndent, 2 * indent);
        QCOMPARE(text->blocks[3].containers.size(), 1);
        QCOMPARE(text->blocks[3].containers.first().kind, StyledContainer::Kind::Code);
        // The third item's marker stands at two indents and its text one further in, where the
        // code's frame has to start.
        QCOMPARE(text->blocks[3].containers.first().leftMargin, 3 * indent);
        // The frame's margin already carries the whole indent; a block indent on top would shift
        // the code twice.
        QCOMPARE(text->blocks[3].style.leftIndent, 0.0);
        QCOMPARE(text->blocks[4].style.leftIndent, 0.0);

        const auto deep = renderMarkdown(QString("- ").repeated(500) + "item");
        // The first level has no indent, so the deepest of n kept levels stands at n - 1 indents,
        // and all 500 levels end up there.
        QCOMPARE(deep->blocks.first().style.leftIndent, (BlockMarkdownLayout::maxListIndentLevels - 1) * indent);
    }

    // Of 3000 quote levels only 8 become containers, which bounds the frames a writer has to nest;
    // the text inside survives the cut.
    void chatThemeCapsNesting()
    {
        const auto text = renderMarkdown(QString("> ").repeated(3000) + "deep", {}, MarkdownTheme::chat());
        QCOMPARE(text->plainText(), QStringLiteral("deep"));
        QCOMPARE(text->blocks.first().containers.size(), 8);
    }
};

// Runs with a core application only, since these tests compare style values and never load a font
// or lay out text.
QTEST_GUILESS_MAIN(TestMarkdownRenderer)
#include "tst_markdownrenderer.moc"
