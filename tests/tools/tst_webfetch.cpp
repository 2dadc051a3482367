/*
 * Runs webFetchTool against loopback HTTP servers and compares both the text it returns and the
 * request it sent. An empty key takes the direct road, where the page itself is fetched, turned
 * into plain text and cut at 12,000 characters; a non-empty key posts the URL to Firecrawl and
 * returns its markdown, cut at 20,000. Tests queue replies on a FakeHttpServer first, then call
 * fetch or fetchDirect, which block until the tool is done. They share m_network, and initTestCase
 * has to switch proxies off before the first request.
 */
#include "testdata.h"
#include "webfetchtool.h"
#include "webtestsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QtTest>

namespace {

QString urlArgument(const QString &url)
{
    // QJsonDocument escapes quotes and backslashes, so a URL holding them still arrives as valid
    // JSON.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"url", url}}).toJson(QJsonDocument::Compact));
}

QByteArray scrapeReply(const QString &markdown)
{
    return QJsonDocument(QJsonObject{{"success", true}, {"data", QJsonObject{{"markdown", markdown}}}}).toJson();
}

// Returns text of exactly the given length that does not end in a blank. For 12000 the loop yields
// 2400 times "word ", and the final blank becomes x; turning HTML into text would drop that blank
// and leave the page one character short. For 12001 the last character is w and stays.
QString words(qsizetype characters)
{
    QString text;
    while (text.size() < characters)
        text += QStringLiteral("word ");
    text.truncate(characters);
    if (text.endsWith(u' '))
        text[text.size() - 1] = u'x';
    return text;
}

// `total` bytes of page in 64 KB writes.
QList<QByteArray> pageChunks(const QByteArray &head, const QByteArray &unit, qint64 total)
{
    // The loop appends whole units, so the page can overshoot total by up to one byte less than a
    // unit. The slices below ignore character boundaries, so a two-byte é may be split over two
    // writes.
    QByteArray all = head;
    while (all.size() < total)
        all += unit;
    QList<QByteArray> chunks;
    for (qint64 at = 0; at < all.size(); at += 65536)
        chunks.append(all.mid(at, 65536));
    return chunks;
}

const QString kRefused = QStringLiteral(": Only http and https addresses can be fetched.");

}  // namespace

class TestWebFetch : public QObject {
    Q_OBJECT
private:
    QNetworkAccessManager m_network;

    QString fetch(const QString &input, const QString &key, const WebServices &services)
    {
        // waitFor runs a nested event loop until the coroutine finishes, so network events are
        // still handled while the test waits.
        return QCoro::waitFor(webFetchTool(input, key, services));
    }
    QString fetchDirect(FakeHttpServer &server, const QString &path)
    {
        return fetch(urlArgument(server.url(path).toString()), QString(), servicesAt(server, &m_network));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void invalidUrl_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("no url") << "{}";
        QTest::newRow("number") << R"({"url":42})";
        QTest::newRow("empty") << R"({"url":""})";
        QTest::newRow("not json") << "https://example.com";
    }
    void invalidUrl()
    {
        QFETCH(QString, input);
        FakeHttpServer server;
        // Both roads must give the same answer, so the argument is checked before the key makes a
        // difference.
        for (const QString &key : {QString(), QStringLiteral("fc")})
            QCOMPARE(fetch(input, key, servicesAt(server, &m_network)),
                     QStringLiteral("Error: missing or invalid 'url' parameter"));
        QCOMPARE(server.requests().size(), 0);
    }

    // Read as a browser would: what a URL may not hold literally is encoded, not refused.
    void browserLikeAddresses_data()
    {
        QTest::addColumn<QString>("pathAndQuery");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("space") << "/two words" << QByteArray("/two%20words");
        QTest::newRow("bar") << "/a|b" << QByteArray("/a%7Cb");
        QTest::newRow("braces and caret") << "/q?f={x}^2" << QByteArray("/q?f=%7Bx%7D%5E2");
        // An existing escape is kept; encoding its percent sign again would ask for /a%2520b.
        QTest::newRow("already encoded") << "/a%20b" << QByteArray("/a%20b");
    }
    void browserLikeAddresses()
    {
        QFETCH(QString, pathAndQuery);
        QFETCH(QByteArray, target);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(200, "<p>ok</p>", "text/html"));
        // Blanks around the address go, as in an address bar.
        const QString url = QStringLiteral(" http://127.0.0.1:%1%2 ").arg(server.port()).arg(pathAndQuery);
        QCOMPARE(fetch(urlArgument(url), QString(), servicesAt(server, &m_network)), QStringLiteral("ok"));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().target, target);
    }

    void anAddressThatCannotBeReadIsNotCalledMissing()
    {
        FakeHttpServer server;
        // A blank in the path can be encoded, as the rows above show, but one in the host name
        // cannot, which makes the whole address invalid.
        const QString url = QStringLiteral("http://exa mple.com/");
        for (const QString &key : {QString(), QStringLiteral("fc")})
            QCOMPARE(fetch(urlArgument(url), key, servicesAt(server, &m_network)),
                     QStringLiteral("Error fetching ") + url + QStringLiteral(": The address is not a valid URL."));
        QCOMPARE(server.requests().size(), 0);
    }

    // Neither road reads anything but a web page.
    void otherSchemesAreRefused_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("ftp") << "ftp://example.com/file.txt";
        QTest::newRow("data") << "data:text/plain,hi";
        // Without a scheme QUrl reads this as a relative path, not a host, and the tool does not
        // complete it to http. The next row has a permitted scheme but an empty host and gets the
        // same refusal.
        QTest::newRow("bare host") << "example.com";
        QTest::newRow("no host") << "http:///path";
        QTest::newRow("qrc") << "qrc:/index.html";
    }
    void otherSchemesAreRefused()
    {
        QFETCH(QString, url);
        FakeHttpServer server;
        for (const QString &key : {QString(), QStringLiteral("fc")})
            QCOMPARE(fetch(urlArgument(url), key, servicesAt(server, &m_network)),
                     QStringLiteral("Error fetching ") + url + kRefused);
        QCOMPARE(server.requests().size(), 0);
    }

    void pageBecomesPlainText()
    {
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(200, TestData::read("tools-web/page.html"), "text/html"));
        // The text comes out as one line with single blanks. Entities such as iacute, mdash and
        // #169 stand in it undecoded, so widening the set of decoded entities changes this result.
        QCOMPARE(fetchDirect(server, "/harbour?lang=en"),
                 QStringLiteral("Harbour & Bridges Harbour & Bridges The Ponte Lu&iacute;s I crosses the Douro "
                                "&mdash; six bridges in all. Opening hours: 9&ndash;17, \"weather permitting\". "
                                "Ribeira Gaia Write &lt;b&gt; to show a tag; &#169; 2024."));
        const RecordedRequest &sent = server.requests().first();
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.target, QByteArray("/harbour?lang=en"));
        QCOMPARE(sent.header("User-Agent"), QByteArray("Mozilla/5.0 (X11; Linux x86_64; compatible; Velnora/1.0)"));
        QVERIFY(!sent.hasHeader("Authorization"));
    }

    void decoding_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("text");
        QTest::newRow("latin-1 when not UTF-8") << TestData::read("tools-web/page-latin1.html")
                                                << QByteArray("text/html") << QStringLiteral("Café na Praça às 10h");
        // In UTF-8 the byte 0xE9 opens a three-byte sequence, and here the page ends right after
        // it. As this page arrived complete, the byte is taken as Latin-1; only a page cut at the
        // byte cap has such an unfinished character dropped, see cutAtTheCapKeepsUtf8.
        QTest::newRow("latin-1 ending in an accented byte")
            << QByteArray("<p>Caf\xe9") << QByteArray("text/html") << QStringLiteral("Café");
        QTest::newRow("byte-order mark dropped")
            << QByteArray("\xef\xbb\xbf<p>Olá</p>") << QByteArray("text/html") << QStringLiteral("Olá");
        // The declared charset is not consulted.
        QTest::newRow("UTF-8 whatever is declared")
            << QByteArray("<p>Grüße</p>") << QByteArray("text/html; charset=iso-8859-1") << "Grüße";
    }
    void decoding()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, text);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(200, body, contentType));
        QCOMPARE(fetchDirect(server, "/"), text);
    }

    void directCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString exact = words(12000);
        QTest::newRow("exactly 12,000") << exact << exact;
        const QString over = words(12001);
        // The first 12,000 characters are exactly 2400 times "word ", so the kept part ends in a
        // blank, and the note follows it untrimmed.
        QTest::newRow("12,001") << over << over.left(12000) + QStringLiteral("\n… (truncated at 12 KB)");
        // Characters, not code units: the emoji is one character of two.
        const QString wide = QString(11999, u'a') + QStringLiteral("😀") + u'b';
        // 11,999 letters and the emoji make 12,000 characters but 12,001 UTF-16 units. The emoji
        // is kept whole and only b is lost; a cut by units would leave half a surrogate pair.
        QTest::newRow("emoji on the edge")
            << wide << QString(11999, u'a') + QStringLiteral("😀\n… (truncated at 12 KB)");
    }
    void directCut()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(200, "<p>" + text.toUtf8() + "</p>", "text/html"));
        QCOMPARE(fetchDirect(server, "/"), expected);
    }

    void directFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");  // %1: the URL text
        QTest::newRow("404") << 404 << QByteArray("<p>not here</p>") << "Error: HTTP 404 from %1";
        QTest::newRow("500") << 500 << QByteArray() << "Error: HTTP 500 from %1";
        // The contents of script and style go along with their tags; were only the tags removed,
        // x() and p{} would count as readable text.
        QTest::newRow("only markup") << 200 << QByteArray("<script>x()</script><style>p{}</style><br>")
                                     << "Fetched %1 but found no readable text content.";
        QTest::newRow("empty") << 200 << QByteArray() << "Fetched %1 but found no readable text content.";
    }
    void directFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(status, body, "text/html"));
        QCOMPARE(fetchDirect(server, "/page"), expected.arg(server.url("/page").toString()));
    }

    void urlIsQuotedAsSent()
    {
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(404, ""));
        // Upper-case scheme and host: quoted as the model wrote them, not normalised.
        const QString url = QStringLiteral("HTTP://127.0.0.1:%1/a%20b").arg(server.port());
        // QString::arg treats %20 as a marker too, but one call fills only the lowest number, so
        // the port replaced %1 and the escape survived.
        QCOMPARE(fetch(urlArgument(url), QString(), servicesAt(server, &m_network)),
                 QStringLiteral("Error: HTTP 404 from ") + url);
    }

    void redirectToAnotherOriginIsFollowed()
    {
        // Without a key nothing secret travels, so the direct road follows redirects anywhere.
        FakeHttpServer first;
        FakeHttpServer second;
        first.enqueue(FakeResponse::reply(302, "").withHeader("Location", second.url("/final").toEncoded()));
        second.enqueue(FakeResponse::reply(200, "<h1>Arrived</h1>", "text/html"));
        QCOMPARE(fetchDirect(first, "/start"), QStringLiteral("Arrived"));
        QCOMPARE(second.requests().size(), 1);
    }

    void transportFailure()
    {
        const QString url = QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort());
        QCOMPARE(fetch(urlArgument(url), QString(), WebServices{.network = &m_network}),
                 QStringLiteral("Error fetching ") + url + QStringLiteral(": Connection refused"));
    }

    void stopsAtTheByteCapOfAnEndlessPage()
    {
        // Announces a gigabyte, sends eight megabytes, then never ends. A multi-byte character
        // straddles the five-megabyte mark: the page still reads as UTF-8.
        FakeHttpServer server;
        // The head is 16 bytes and the unit 9. The mark at 5,242,880 bytes is the head, 582,540
        // whole units and 4 bytes more, which ends after the first byte of an é. The letter a in
        // the head matters: without it the remainder is 5 and the cut falls between characters.
        FakeResponse response
            = FakeResponse::stream(pageChunks("<html><body><p>a", "é é é ", 8 * 1024 * 1024), 0, "text/html");
        response.framing = FakeResponse::Framing::ContentLength;
        response.contentLength = qint64(1) << 30;
        // As the body never finishes, the call returns only if the tool itself stops reading at
        // the cap.
        response.ending = FakeResponse::Ending::Stall;
        server.enqueue(response);

        const QString result = fetchDirect(server, "/endless");
        // Had the split character made the page fall back to Latin-1, each é would show as two
        // characters and this start would not match.
        QVERIFY2(result.startsWith(QStringLiteral("aé é é")), qPrintable(result.left(40)));
        QVERIFY(result.endsWith(QStringLiteral("\n… (truncated at 12 KB)")));
        // The tool has to drop the connection, not just stop reading. The server may learn of that
        // only after the result is back, hence the retrying comparison.
        QTRY_COMPARE(server.clientClosedCount(), 1);
    }

    void cutAtTheCapKeepsUtf8()
    {
        // The cap falls inside the last "é": that half character is dropped, and the page still
        // reads as UTF-8 rather than falling back to Latin-1.
        FakeHttpServer server;
        QByteArray page = "<p>\xc3\xa9";
        // The page holds 5 bytes so far, so 5,242,874 blanks bring it to 5,242,879, one short of
        // the cap. The next é then has its first byte inside the cap and its second outside, and x
        // is never read. The blanks are trimmed from the result, leaving the first é alone.
        page += QByteArray(5 * 1024 * 1024 - page.size() - 1, ' ');
        page += "\xc3\xa9x";
        FakeResponse response = FakeResponse::stream({page.left(65536 * 40), page.mid(65536 * 40)}, 0, "text/html");
        response.framing = FakeResponse::Framing::ContentLength;
        server.enqueue(response);
        QCOMPARE(fetchDirect(server, "/"), QStringLiteral("é"));
    }

    void scrape()
    {
        FakeHttpServer firecrawl;
        // Returned as it comes: not trimmed, not converted.
        const QString markdown = QStringLiteral("  # Harbour\n\n<b>bold</b> &amp; more\n");
        firecrawl.enqueue("/v1/scrape", FakeResponse::reply(200, scrapeReply(markdown)));
        const QString url = QStringLiteral("https://example.org/harbour?x=1&y=2");
        QCOMPARE(fetch(urlArgument(url), "fc-key", servicesAt(firecrawl, &m_network)), markdown);

        QCOMPARE(firecrawl.requests().size(), 1);
        const RecordedRequest &sent = firecrawl.requests().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.path(), QStringLiteral("/v1/scrape"));
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer fc-key"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        // Parsed objects are compared, so the order of members does not matter; the compact form
        // is checked separately below.
        QCOMPARE(QJsonDocument::fromJson(sent.body).object(),
                 (QJsonObject{{"url", url}, {"formats", QJsonArray{"markdown"}}}));
        QVERIFY(!sent.body.contains('\n'));
    }

    void aScrapeKeyNoHeaderCanCarryIsNeverSent()
    {
        FakeHttpServer firecrawl;
        // A line feed would end the header line and let the rest pass as a header of its own, so
        // the whole call is refused rather than the key shortened.
        QCOMPARE(fetch(urlArgument("https://example.org/"), "fc\nX-Injected: 1", servicesAt(firecrawl, &m_network)),
                 QStringLiteral("Error: The Firecrawl API key holds a line break or another character that a request "
                                "cannot carry; nothing was sent."));
        QCOMPARE(firecrawl.requests().size(), 0);
    }

    void scrapeCut_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");
        const QString exact = words(20000);
        QTest::newRow("exactly 20,000") << exact << exact;
        const QString over = words(20001);
        QTest::newRow("20,001") << over << over.left(20000) + QStringLiteral("\n… (truncated at 20 KB)");
    }
    void scrapeCut()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        FakeHttpServer firecrawl;
        firecrawl.enqueue(FakeResponse::reply(200, scrapeReply(markdown)));
        QCOMPARE(fetch(urlArgument("https://example.org/"), "k", servicesAt(firecrawl, &m_network)), expected);
    }

    void scrapeFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("402, no direct fetch after it")
            << 402 << QByteArray("{}") << "Error: Firecrawl returned HTTP 402 for https://example.org/p";
        QTest::newRow("no data") << 200 << QByteArray(R"({"success":false})")
                                 << "Error: unexpected Firecrawl response format";
        QTest::newRow("markdown not text")
            << 200 << QByteArray(R"({"data":{"markdown":1}})") << "Error: unexpected Firecrawl response format";
        QTest::newRow("not json") << 200 << QByteArray("# just markdown")
                                  << "Error: unexpected Firecrawl response format";
    }
    void scrapeFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        FakeHttpServer firecrawl;
        firecrawl.enqueue(FakeResponse::reply(status, body));
        // A spare reply that must stay unused: if the tool asked this server again after a
        // failure, it would be served and the count below would be 2.
        firecrawl.enqueue(FakeResponse::reply(200, "<p>direct</p>", "text/html"));
        // The key is a single blank. It still selects Firecrawl, so keys are tested for being
        // empty, not for being blank.
        QCOMPARE(fetch(urlArgument("https://example.org/p"), " ", servicesAt(firecrawl, &m_network)), expected);
        QCOMPARE(firecrawl.requests().size(), 1);
    }

    void scrapeTransportAndEndpointFailures()
    {
        WebServices services{.network = &m_network};
        services.firecrawl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        QCOMPARE(fetch(urlArgument("https://example.org/"), "k", services),
                 QStringLiteral("Error (Firecrawl): Connection refused"));
        // This base has neither scheme nor host, so the failure comes before any connection and
        // has its own text, without the transport prefix.
        services.firecrawl = QUrl(QStringLiteral("nowhere"));
        QCOMPARE(fetch(urlArgument("https://example.org/"), "k", services),
                 QStringLiteral("Error: could not form Firecrawl endpoint"));
    }

    void scrapeKeyNeverFollowsARedirectToAnotherOrigin()
    {
        FakeHttpServer firecrawl;
        FakeHttpServer elsewhere;
        // The second server is ready with a well-formed reply, so a followed redirect would
        // succeed visibly. A 307 keeps the POST and its body, and the test makes sure that neither
        // these nor the key reach the other port.
        elsewhere.enqueue(FakeResponse::reply(200, scrapeReply("stolen")));
        firecrawl.enqueue(FakeResponse::reply(307, "").withHeader("Location", elsewhere.url("/v1/scrape").toEncoded()));
        const QString result = fetch(urlArgument("https://example.org/"), "secret", servicesAt(firecrawl, &m_network));
        QVERIFY2(result.startsWith(QStringLiteral("Error (Firecrawl): ")), qPrintable(result));
        QCOMPARE(elsewhere.requests().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWebFetch)
#include "tst_webfetch.moc"
