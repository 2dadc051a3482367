/*
 * Runs webSearchTool against a loopback server and checks which service is asked, what is sent and
 * how the reply is worded for the model. The first key set, in the order Firecrawl, Brave, Serper,
 * Bing, picks the service, and with no key at all the instant-answer service is asked. A failure
 * is returned as text and not handed to the next service. Most tests queue replies and then call
 * search, which blocks until the tool is done; the two for unreachable and unusable addresses
 * build their own WebServices. Keys travel through the data tables as one Keys value.
 */
#include "testdata.h"
#include "websearchtool.h"
#include "webtestsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QtTest>

namespace {

// Rows name only the keys they set and the others stay empty. Designated initializers must follow
// the order of declaration, so .brave is written before .firecrawl although Firecrawl is asked
// first; reordering the members breaks those rows.
struct Keys {
    QString brave{}, serper{}, bing{}, firecrawl{};
};

QString queryArgument(const QString &query)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"query", query}}).toJson(QJsonDocument::Compact));
}

QByteArray fixture(const char *name)
{
    return TestData::read(QStringLiteral("tools-web/") + QLatin1String(name));
}

// Follows the query directly, hence the leading full stop. It is expected only on the road without
// a key, and there only when the reply was a JSON object.
const QString kHint
    = QStringLiteral(". Add a Brave, Serper, or Bing Search API key in Settings → Tools for better search.");

}  // namespace

// Lets Keys serve as a column type for addColumn and QFETCH. The macro specialises a Qt template,
// so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Keys)

class TestWebSearch : public QObject {
    Q_OBJECT
private:
    QNetworkAccessManager m_network;

    QString search(FakeHttpServer &server, const QString &input, const Keys &keys)
    {
        // The four keys are plain strings in a fixed order, so swapping two would compile and ask
        // the wrong service. All services are pointed at the one server, which therefore sees
        // every request whichever service is chosen.
        return QCoro::waitFor(
            webSearchTool(input, keys.brave, keys.serper, keys.bing, keys.firecrawl, servicesAt(server, &m_network)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void missingQuery_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("not json") << "cats";
        QTest::newRow("list") << R"(["cats"])";
        QTest::newRow("empty object") << "{}";
        QTest::newRow("number") << R"({"query":5})";
        QTest::newRow("other key") << R"({"q":"cats"})";
    }
    void missingQuery()
    {
        QFETCH(QString, input);
        FakeHttpServer server;
        // With a key set and nothing sent, this shows that the query is checked before a service
        // is contacted.
        QCOMPARE(search(server, input, {.brave = "k"}), QStringLiteral("Error: missing 'query' parameter"));
        QCOMPARE(server.requests().size(), 0);
    }

    // The first key set picks the one service asked; its reply is formatted its way.
    void firstConfiguredServiceAnswers_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // Left empty in the row without a key, where no key header may be sent.
        QTest::addColumn<QByteArray>("keyHeader");
        QTest::addColumn<QByteArray>("keyValue");
        QTest::addColumn<QString>("expected");

        // A hit is title, snippet and address on three lines. One without a usable snippet keeps
        // its empty middle line, which is why two line feeds stand between title and address; a
        // number is not converted into a snippet.
        QTest::newRow("firecrawl before brave")
            << Keys{.brave = "brave-key", .firecrawl = "fc-key"} << "qt linux" << fixture("firecrawl-search.json")
            << QByteArray("POST") << "/v1/search" << QByteArray("Authorization") << QByteArray("Bearer fc-key")
            << "Search results for \"qt linux\":\n\n"
               "**Qt for Linux**\nBuilding and running Qt applications on "
               "Linux.\nhttps://doc.qt.io/qt-6/linux.html\n\n"
               "**No snippet here**\n\nhttps://example.org/plain\n\n"
               "**Numbers are no snippet**\n\nhttps://example.org/n";
        // The limit of five counts entries read, not hits shown, so the skipped one leaves four
        // hits and is not made up for by a later entry.
        QTest::newRow("brave: five entries read, one skipped")
            << Keys{.brave = "brave-key", .serper = "s", .bing = "b"} << "numbers" << fixture("brave-search.json")
            << QByteArray("GET") << "/res/v1/web/search" << QByteArray("X-Subscription-Token")
            << QByteArray("brave-key")
            << "Search results for \"numbers\":\n\n"
               "**One**\nFirst hit\nhttps://one.example\n\n"
               "**Three**\nThird hit\nhttps://three.example\n\n"
               "**Four**\nFourth hit\nhttps://four.example\n\n"
               "**Five**\nFifth hit\nhttps://five.example";
        // The answer box comes ahead of the hits as a paragraph of its own.
        QTest::newRow("serper with its answer box")
            << Keys{.serper = "serper-key", .bing = "b"} << "tallest mountain" << fixture("serper-search.json")
            << QByteArray("POST") << "/search" << QByteArray("X-API-KEY") << QByteArray("serper-key")
            << "Search results for \"tallest mountain\":\n\n"
               "**Answer:** Mount Everest\n\n"
               "**Everest**\nEarth's highest mountain above sea level.\nhttps://en.example/Everest\n\n"
               "**K2**\n\nhttps://en.example/K2";
        QTest::newRow("bing") << Keys{.bing = "bing-key"} << "porto" << fixture("bing-search.json") << QByteArray("GET")
                              << "/v7.0/search" << QByteArray("Ocp-Apim-Subscription-Key") << QByteArray("bing-key")
                              << "Search results for \"porto\":\n\n"
                                 "**Porto**\nA city in the north of Portugal.\nhttps://porto.example\n\n"
                                 "**Douro**\n\nhttps://douro.example";
        QTest::newRow("no key: instant answer") << Keys{} << "porto" << fixture("instant-answer.json")
                                                << QByteArray("GET") << "/" << QByteArray() << QByteArray()
                                                << "Summary: Porto is the second-largest city in "
                                                   "Portugal.\nRelated: Vila Nova de Gaia | Douro River";
    }
    void firstConfiguredServiceAnswers()
    {
        QFETCH(Keys, keys);
        QFETCH(QString, query);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, keyHeader);
        QFETCH(QByteArray, keyValue);
        QFETCH(QString, expected);
        FakeHttpServer server;
        // The reply is queued for this path, so the path in the row is part of what is tested.
        server.enqueue(path, FakeResponse::reply(200, reply));

        QCOMPARE(search(server, queryArgument(query), keys), expected);
        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest &sent = server.requests().first();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.path(), path);
        if (!keyHeader.isEmpty())
            QCOMPARE(sent.header(keyHeader), keyValue);
        // No other service's key travels along.
        for (const QByteArray other :
             {"Authorization", "X-Subscription-Token", "X-API-KEY", "Ocp-Apim-Subscription-Key"}) {
            // Header names are compared without regard to case, as HTTP does. When keyHeader is
            // empty no name matches it, so the keyless request is checked for all four.
            if (other.compare(keyHeader, Qt::CaseInsensitive) != 0)
                QVERIFY2(!sent.hasHeader(other), other);
        }
    }

    void requestsCarryTheQueryWhole_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QStringList>("names");  // query items in order, after "q"
        QTest::addColumn<QStringList>("values");
        QTest::newRow("brave") << Keys{.brave = "k"} << QStringList{"count"} << QStringList{"5"};
        QTest::newRow("bing") << Keys{.bing = "k"} << QStringList{"count", "mkt"} << QStringList{"5", "en-US"};
        QTest::newRow("instant answer") << Keys{} << QStringList{"format", "no_html", "skip_disambig"}
                                        << QStringList{"json", "1", "1"};
    }
    void requestsCarryTheQueryWhole()
    {
        QFETCH(Keys, keys);
        QFETCH(QStringList, names);
        QFETCH(QStringList, values);
        // Each of these characters can damage a query that is not fully encoded: & would start a
        // new item, # would cut off the rest as a fragment, % could open an escape and a bare +
        // may be read back as a blank.
        const QString query = QStringLiteral("C++ & Qt = 100% a+b #1 café/?x=y");
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(200, "{}"));
        search(server, queryArgument(query), keys);
        QCOMPARE(server.requests().size(), 1);
        // A list of pairs rather than a map, so the order of the items and any surplus or repeated
        // one count as well.
        QList<std::pair<QString, QString>> expected{{"q", query}};
        for (qsizetype i = 0; i < names.size(); ++i)
            expected.append({names[i], values[i]});
        QCOMPARE(decodedQuery(server.requests().first()), expected);
    }

    void jsonBodiesAreCompact_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("firecrawl") << Keys{.firecrawl = "k"}
                                   << QJsonObject{{"query", "a \"quoted\" & b"}, {"limit", 5}};
        QTest::newRow("serper") << Keys{.serper = "k"} << QJsonObject{{"q", "a \"quoted\" & b"}, {"num", 5}};
    }
    void jsonBodiesAreCompact()
    {
        QFETCH(Keys, keys);
        QFETCH(QJsonObject, body);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(200, "{}"));
        search(server, queryArgument("a \"quoted\" & b"), keys);
        const RecordedRequest &sent = server.requests().first();
        // Comparing parsed objects ignores member order but not types: the 5 has to be sent as a
        // number, not as text.
        QCOMPARE(QJsonDocument::fromJson(sent.body).object(), body);
        QVERIFY(!sent.body.contains('\n'));
        // An indented JSON writer puts a blank after the colon that follows a key. The quotes
        // inside the query are followed by a letter or a blank, never by a colon, so they cannot
        // trigger this check.
        QVERIFY(!sent.body.contains("\": "));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    }

    void unusableReplies_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        const QString none = QStringLiteral("No results found for: q");
        // The Brave key is set as well, so a hand-over after the 401 would be possible and must
        // not happen.
        QTest::newRow("firecrawl 401, brave never tried")
            << Keys{.brave = "b", .firecrawl = "f"} << 401 << QByteArray("{}")
            << "Error: Firecrawl search returned HTTP 401";
        QTest::newRow("brave 500") << Keys{.brave = "b"} << 500 << QByteArray("{}")
                                   << "Error: Brave Search returned HTTP 500";
        QTest::newRow("serper 403") << Keys{.serper = "s"} << 403 << QByteArray("{}")
                                    << "Error: Serper returned HTTP 403";
        QTest::newRow("bing 429") << Keys{.bing = "b"} << 429 << QByteArray("{}")
                                  << "Error: Bing Search returned HTTP 429";
        // A 200 reply that cannot be read counts as no results, not as an error; only the status
        // and the transport produce error texts for the services with a key.
        QTest::newRow("not json") << Keys{.brave = "b"} << 200 << QByteArray("<html>") << none;
        QTest::newRow("brave without its web object")
            << Keys{.brave = "b"} << 200 << QByteArray(R"({"results":[]})") << none;
        QTest::newRow("brave web not an object")
            << Keys{.brave = "b"} << 200 << QByteArray(R"({"web":[{"results":[]}]})") << none;
        // The first entry is usable by itself, yet the 3 beside it makes the whole list count as
        // unreadable.
        QTest::newRow("list holding a non-object")
            << Keys{.firecrawl = "f"} << 200 << QByteArray(R"({"data":[{"title":"a","url":"u"},3]})") << none;
        // A hit needs both a title and an address; either one alone is skipped.
        QTest::newRow("no usable hit") << Keys{.firecrawl = "f"} << 200
                                       << QByteArray(R"({"data":[{"title":"no url"},{"url":"no title"}]})") << none;
        QTest::newRow("empty list") << Keys{.bing = "b"} << 200 << QByteArray(R"({"webPages":{"value":[]}})") << none;
        // The answer box is shown only if the organic list is there, even an empty one. Without
        // the list the reply counts as no results, although the answer 42 was in it; the next row
        // has the list and shows its box despite the empty snippet.
        QTest::newRow("serper answer box without organic results")
            << Keys{.serper = "s"} << 200 << QByteArray(R"({"answerBox":{"answer":"42"}})") << none;
        QTest::newRow("serper answer box and an empty list")
            << Keys{.serper = "s"} << 200 << QByteArray(R"({"answerBox":{"snippet":""},"organic":[]})")
            << "Search results for \"q\":\n\n**Answer:** ";
        // The answer 4 is a number, not text, so it is passed over and the snippet is used.
        QTest::newRow("serper answer box of a number falls to the snippet")
            << Keys{.serper = "s"} << 200 << QByteArray(R"({"answerBox":{"answer":4,"snippet":"four"},"organic":[]})")
            << "Search results for \"q\":\n\n**Answer:** four";
    }
    void unusableReplies()
    {
        QFETCH(Keys, keys);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(status, reply));
        // A good reply waits behind the failing one, so a second attempt at any service would be
        // served here and raise the count to 2.
        server.enqueue(FakeResponse::reply(200, fixture("brave-search.json")));
        QCOMPARE(search(server, queryArgument("q"), keys), expected);
        QCOMPARE(server.requests().size(), 1);  // a failing service hands over to none
    }

    // A key that would break its header is never sent; the model learns which key to fix.
    void keysNoHeaderCanCarryAreNeverSent_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QString>("name");
        QTest::newRow("firecrawl") << Keys{.firecrawl = "fc\r\nX-Injected: 1"} << "Firecrawl API key";
        // A trailing line feed is not trimmed away; the key is refused as it stands.
        QTest::newRow("brave") << Keys{.brave = "b\n"} << "Brave Search API key";
        // U+2028 is a line separator outside Latin-1, and the next row uses a control character,
        // so looking for CR and LF alone would not pass these rows.
        QTest::newRow("serper") << Keys{.serper = QString::fromUtf8("s\u2028")} << "Serper API key";
        QTest::newRow("bing") << Keys{.bing = "b\x01"} << "Bing Search API key";
    }
    void keysNoHeaderCanCarryAreNeverSent()
    {
        QFETCH(Keys, keys);
        QFETCH(QString, name);
        FakeHttpServer server;
        QCOMPARE(search(server, queryArgument("q"), keys),
                 QStringLiteral("Error: The ") + name
                     + QStringLiteral(" holds a line break or another character that a request cannot carry; "
                                      "nothing was sent."));
        QCOMPARE(server.requests().size(), 0);
    }

    void instantAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        // An empty AbstractText gets no Summary line.
        QTest::newRow("direct answer only")
            << 200 << QByteArray(R"({"AbstractText":"","Answer":"42"})") << "Direct answer: 42";
        QTest::newRow("all three") << 200
                                   << QByteArray(R"({"AbstractText":"A","Answer":"B","RelatedTopics":[{"Text":"C"}]})")
                                   << "Summary: A\nDirect answer: B\nRelated: C";
        QTest::newRow("nothing to show") << 200 << QByteArray(R"({"AbstractText":"","RelatedTopics":[]})")
                                         << "No results found for: porto" + kHint;
        // Topics count only if their Text is a string. With none left there is no Related line
        // either, and the reply is treated as empty.
        QTest::newRow("topics without texts") << 200 << QByteArray(R"({"RelatedTopics":[{"Name":"x"},{"Text":5}]})")
                                              << "No results found for: porto" + kHint;
        // Unlike the services with a key, this one is judged by its body and not by its status: a
        // 503 with a JSON object reads as no results, and the 500 in the next row still yields its
        // answer.
        QTest::newRow("error status with a JSON object")
            << 503 << QByteArray(R"({"message":"busy"})") << "No results found for: porto" + kHint;
        QTest::newRow("error status with an answer is still read")
            << 500 << QByteArray(R"({"Answer":"yes"})") << "Direct answer: yes";
        // A reply that is not a JSON object, be it unreadable or a list, gives the plain message
        // without the hint about keys.
        QTest::newRow("not json: no hint") << 200 << QByteArray("<html></html>") << "No results found for: porto";
        QTest::newRow("json list: no hint") << 200 << QByteArray("[]") << "No results found for: porto";
    }
    void instantAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(status, reply));
        QCOMPARE(search(server, queryArgument("porto"), {}), expected);
    }

    void emptyQueryIsSentToo()
    {
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(200, "{}"));
        // An empty query is a string and so counts as given, unlike the missing or numeric ones in
        // missingQuery. The message then has nothing between its colon and the hint.
        QCOMPARE(search(server, queryArgument(""), {}), QStringLiteral("No results found for: ") + kHint);
        // The q item is sent with an empty value rather than left out.
        QCOMPARE(decodedQuery(server.requests().first()).first(), (std::pair<QString, QString>{"q", ""}));
    }

    void blankKeyCountsAsSet()
    {
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(200, fixture("brave-search.json")));
        // Brave's key is one blank and still wins over the Serper key, so keys are tested for
        // being empty and are not trimmed first.
        search(server, queryArgument("q"), {.brave = " ", .serper = "s"});
        QCOMPARE(server.requests().first().path(), QStringLiteral("/res/v1/web/search"));
    }

    void transportFailures_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("firecrawl") << Keys{.firecrawl = "f"} << "Firecrawl search error: ";
        QTest::newRow("brave") << Keys{.brave = "b"} << "Brave Search error: ";
        QTest::newRow("serper") << Keys{.serper = "s"} << "Serper search error: ";
        QTest::newRow("bing") << Keys{.bing = "b"} << "Bing Search error: ";
        QTest::newRow("instant answer") << Keys{} << "Search error: ";
    }
    void transportFailures()
    {
        QFETCH(Keys, keys);
        QFETCH(QString, prefix);
        WebServices services;
        // All five addresses share one port on which nothing answers, so the prefix in the result
        // depends only on which key the row sets.
        services.firecrawl = services.brave = services.serper = services.bing = services.instantAnswer
            = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        services.network = &m_network;
        const QString result = QCoro::waitFor(
            webSearchTool(queryArgument("q"), keys.brave, keys.serper, keys.bing, keys.firecrawl, services));
        QCOMPARE(result, prefix + QStringLiteral("Connection refused"));
    }

    void addressThatCannotBeFormed_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("firecrawl") << Keys{.firecrawl = "f"} << "Error: could not form Firecrawl search endpoint";
        QTest::newRow("brave") << Keys{.brave = "b"} << "Error: could not form Brave search URL";
        QTest::newRow("serper") << Keys{.serper = "s"} << "Error: could not form Serper search URL";
        QTest::newRow("bing") << Keys{.bing = "b"} << "Error: could not form Bing search URL";
        QTest::newRow("instant answer") << Keys{} << "Error: could not form search URL";
    }
    void addressThatCannotBeFormed()
    {
        QFETCH(Keys, keys);
        QFETCH(QString, expected);
        WebServices services;
        // A relative address without scheme or host, on which no request address can be built. The
        // tool must report that by service name instead of trying to connect.
        services.firecrawl = services.brave = services.serper = services.bing = services.instantAnswer
            = QUrl(QStringLiteral("not a base"));
        services.network = &m_network;
        QCOMPARE(QCoro::waitFor(
                     webSearchTool(queryArgument("q"), keys.brave, keys.serper, keys.bing, keys.firecrawl, services)),
                 expected);
    }

    // Two loopback servers on different ports are different origins.
    void keyNeverFollowsARedirectToAnotherOrigin_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("brave, 302") << Keys{.brave = "secret-b"} << 302 << "Brave Search error: ";
        QTest::newRow("bing, 301") << Keys{.bing = "secret-g"} << 301 << "Bing Search error: ";
        // 307 and 308 repeat the POST with its body, where 301 and 302 are tried with the GET
        // services. The key must stay at home for both kinds.
        QTest::newRow("serper POST, 307") << Keys{.serper = "secret-s"} << 307 << "Serper search error: ";
        QTest::newRow("firecrawl POST, 308") << Keys{.firecrawl = "secret-f"} << 308 << "Firecrawl search error: ";
    }
    void keyNeverFollowsARedirectToAnotherOrigin()
    {
        QFETCH(Keys, keys);
        QFETCH(int, status);
        QFETCH(QString, prefix);
        FakeHttpServer service;
        FakeHttpServer elsewhere;
        // The other server is ready to answer, so a redirect that was followed would show up in
        // its request count and not just as another error.
        elsewhere.enqueue(FakeResponse::reply(200, fixture("brave-search.json")));
        service.enqueue(FakeResponse::reply(status, "").withHeader("Location", elsewhere.url("/steal").toEncoded()));

        const QString result = search(service, queryArgument("q"), keys);
        // Only the prefix is compared; the wording after it is left open.
        QVERIFY2(result.startsWith(prefix), qPrintable(result));
        QCOMPARE(service.requests().size(), 1);
        QCOMPARE(elsewhere.requests().size(), 0);
    }

    void redirectWithinTheOriginIsFollowed()
    {
        FakeHttpServer service;
        // Same scheme, host and port, only another path: this is the redirect a key may follow.
        // Each reply is queued for its own path, so the second is served only if /moved is really
        // asked for.
        service.enqueue("/res/v1/web/search",
                        FakeResponse::reply(302, "").withHeader("Location", service.url("/moved").toEncoded()));
        service.enqueue("/moved", FakeResponse::reply(200, fixture("brave-search.json")));
        const QString result = search(service, queryArgument("q"), {.brave = "b"});
        QVERIFY2(result.startsWith("Search results for \"q\":\n\n**One**"), qPrintable(result));
        // This has to hold before at(1) is used below; on a mismatch QCOMPARE ends the test and
        // the index is never out of range.
        QCOMPARE(service.requests().size(), 2);
        QCOMPARE(service.requests().at(1).path(), QStringLiteral("/moved"));
        // The key header has to be repeated on the second request, or the service would see the
        // moved request without a key.
        QCOMPARE(service.requests().at(1).header("X-Subscription-Token"), QByteArray("b"));
    }
};

QTEST_GUILESS_MAIN(TestWebSearch)
#include "tst_websearch.moc"
