/*
 * Checks a connector that searches Notion, queries its databases, reads pages, tests a token and
 * sums up the visible content, and that renders the replies as text. Network tests give a local
 * HTTP server its replies first, run the connector against it, then compare the text and the
 * recorded requests; the formatting and parsing helpers are called directly. Reading a page sends
 * two requests at once, so its tests assign replies by path and not by order of arrival. The
 * tables in the _data functions name an operation, and one coroutine helper turns the outcome of
 * each into a string to compare.
 */
#include "connectorreplies.h"
#include "notionconnector.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

using Result = NotionConnector::FetchResult;

const QString token = QStringLiteral("secret_notion_1");
// The 32 hexadecimal digits without dashes. The dashed id in the tables further down has the same
// digits in groups of 8, 4, 4, 4 and 12.
const QString pageId = QStringLiteral("2f6d1b9a0c3e4a8bb7d51e9c4f2a6b30");

// Both limits are wide enough for replies from the same machine. The time-out tests lower one of
// them on the finished connector.
NotionConnector connectorAt(const QString &root)
{
    return NotionConnector{root, {.tools = 5s, .quick = 5s}};
}

NotionConnector connectorAt(const FakeHttpServer &server)
{
    return connectorAt(server.baseUrl());
}

FakeResponse notion(const QString &file, int status = 200)
{
    return recorded(QStringLiteral("notion/") + file, status);
}

// An empty body, as a GET sends, also gives an empty object. The request table relies on this when
// it expects QJsonObject() for such requests.
QJsonObject body(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Parsing and printing again gives the four-blank indent and sorted keys that the connector's text
// is expected to have.
QString pretty(const QByteArray &json)
{
    QByteArray bytes = QJsonDocument::fromJson(json).toJson(QJsonDocument::Indented);
    // The indented form ends in a line break that the connector's text does not have.
    bytes.chop(1);
    return QString::fromUtf8(bytes);
}

// The "results" of a recorded reply as the model reads them.
QString prettyResults(const QString &file)
{
    // Takes out the list alone, since the connector shows "results" without the wrapper. A file
    // without that key would give an empty array here.
    const QJsonArray results = QJsonDocument::fromJson(TestData::read(file)).object().value("results").toArray();
    return pretty(QJsonDocument(results).toJson());
}

// A page with a title, as the search lists it.
QJsonObject titledPage(const QString &title)
{
    // Notion nests a title deeply: a property whose type is "title" holds a list of segments, and
    // each segment has its "plain_text".
    return QJsonObject{
        {"object", "page"},
        {"properties",
         QJsonObject{
             {"title", QJsonObject{{"type", "title"}, {"title", QJsonArray{QJsonObject{{"plain_text", title}}}}}}}}};
}

enum class Operation { search, query, page, test, digest };

// Taking the connector and the key by value puts copies into the coroutine's frame, so they stay
// valid across each co_await.
QCoro::Task<QString> outcome(NotionConnector notion, Operation operation, QString key)
{
    switch (operation) {
    case Operation::search:
        // The absent type means that no filter is sent, which is why the expected search body has
        // just the query and the page size.
        co_return co_await notion.search(QStringLiteral("launch"), std::nullopt, key);
    case Operation::query:
        co_return co_await notion.queryDatabase(pageId, std::nullopt, key);
    case Operation::page:
        co_return co_await notion.getPage(pageId, key);
    case Operation::test:
        co_return described(co_await notion.testConnection(key));
    case Operation::digest:
        // An absent digest becomes the word "none", so that absence can be written in a table like
        // other expected text.
        co_return (co_await notion.fetchSchemaDigest(key)).value_or(QStringLiteral("none"));
    }
    // Reached only by a value outside the enumeration; a coroutine with a result must not run off
    // its end.
    co_return QString();
}

// Blocks the test but keeps an event loop running inside waitFor, which the connector's network
// traffic depends on.
QString run(const NotionConnector &notion, Operation operation, const QString &key = token)
{
    return QCoro::waitFor(outcome(notion, operation, key));
}

}  // namespace

// Declared at file scope because the macro specializes a global Qt template, and ahead of the
// columns that hold these types.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(FakeResponse)

class TestNotionConnector : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests and makes requests go straight to the loopback address, whatever
    // proxy the machine has set.
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    // Every request carries the token, the API version and JSON both ways, and no agent of ours.
    void requestsOfEachOperation_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("search") << Operation::search << QStringList{"POST /v1/search"}
                                << QJsonObject{{"query", "launch"}, {"page_size", 20}};
        // No filter was given, so the body holds the page size alone and no empty "filter" key.
        QTest::newRow("query") << Operation::query << QStringList{"POST /v1/databases/" + pageId + "/query"}
                               << QJsonObject{{"page_size", 20}};
        // A page read is two GETs, one for the properties and one for the top-level blocks; the
        // page size travels in the address because a GET here has no body.
        QTest::newRow("page") << Operation::page
                              << QStringList{"GET /v1/pages/" + pageId,
                                             "GET /v1/blocks/" + pageId + "/children?page_size=100"}
                              << QJsonObject();
        QTest::newRow("test") << Operation::test << QStringList{"GET /v1/users/me"} << QJsonObject();
        // The digest is a search with an empty query that asks for 50 entries, where a search for
        // the model asks for 20.
        QTest::newRow("digest") << Operation::digest << QStringList{"POST /v1/search"}
                                << QJsonObject{{"query", ""}, {"page_size", 50}};
    }
    void requestsOfEachOperation()
    {
        QFETCH(Operation, operation);
        QFETCH(QStringList, requests);
        QFETCH(QJsonObject, body);
        FakeHttpServer server;
        // A responder answers as many requests as come, so the page row with its two requests
        // needs no setup of its own.
        server.setResponder([](const RecordedRequest &) { return FakeResponse::reply(200, "{\"results\":[]}"); });
        // The added slash checks that a root ending in one does not lead to "//v1" in the targets.
        run(connectorAt(server.baseUrl() + u'/'), operation);

        QStringList sent;
        for (const RecordedRequest &request : server.requests()) {
            sent.append(QString::fromLatin1(request.method + ' ' + request.target));
            QCOMPARE(request.header("Authorization"), "Bearer " + token.toUtf8());
            QCOMPARE(request.header("Notion-Version"), QByteArray("2022-06-28"));
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(request.header("Accept"), QByteArray("application/json"));
            QVERIFY(request.header("User-Agent") != "Velnora/1.0");
            // The leading colons reach the helper function, because the fetched column of the same
            // name hides it in this scope.
            QCOMPARE(::body(request), body);
        }
        // The two requests of a page read can arrive in either order, so both lists are sorted
        // before they are compared.
        sent.sort();
        requests.sort();
        QCOMPARE(sent, requests);
    }

    // Without a token nothing is sent; so too without an API root to send it to.
    void refusals_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("expected");
        // Nothing listens at this port, as the transport test below relies on. A search, query or
        // test that did send would report a refused connection instead of the expected text.
        const QString site = QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::closedPort());
        const QString notConfigured = QStringLiteral("Error: Notion is not configured. Settings → Tools → Notion.");
        QTest::newRow("no token, search") << site << "" << Operation::search << notConfigured;
        QTest::newRow("no token, query") << site << "" << Operation::query << notConfigured;
        QTest::newRow("no token, page") << site << "" << Operation::page << notConfigured;
        QTest::newRow("no token, test") << site << "" << Operation::test << "failure: Paste your integration token.";
        QTest::newRow("no token, digest") << site << "" << Operation::digest << "none";
        // A token no header can carry is never sent.
        const QString refused = QStringLiteral("The Notion API key holds a line break or another character that a "
                                               "request cannot carry; nothing was sent.");
        // The full reason is given after a prefix that depends on the caller; the digest has no
        // room for a reason and is just absent.
        QTest::newRow("line break, search")
            << site << "ntn\r\nX: 1" << Operation::search << "Error querying Notion: " + refused;
        // A single line break at the end is refused too, not trimmed away, so a token pasted with
        // its line end gives this message.
        QTest::newRow("line break, test") << site << "ntn\n" << Operation::test << "failure: " + refused;
        QTest::newRow("line break, digest") << site << "ntn\n" << Operation::digest << "none";
        // An empty root, one with a scheme other than HTTP, and one with no scheme at all are each
        // tried with four operations.
        for (const char *root : {"", "file:///etc", "api.notion.example"}) {
            QTest::addRow("root '%s', search", root) << root << token << Operation::search << "Error: invalid URL";
            // A page read does not turn a bad root into an error: both sections come back without
            // content and are shown as "(empty)" under the usual headings.
            QTest::addRow("root '%s', page", root)
                << root << token << Operation::page
                << "Notion page " + pageId + ":\n\n## Properties\n(empty)\n\n## Content (top-level blocks)\n(empty)";
            QTest::addRow("root '%s', test", root) << root << token << Operation::test << "failure: Internal: bad URL.";
            QTest::addRow("root '%s', digest", root) << root << token << Operation::digest << "none";
        }
    }
    void refusals()
    {
        QFETCH(QString, root);
        QFETCH(QString, key);
        QFETCH(Operation, operation);
        QFETCH(QString, expected);
        QCOMPARE(run(connectorAt(root), operation, key), expected);
    }

    // The type narrows the search only when it names one kind exactly; the query stands in the
    // title as it was given.
    void searchBody_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<std::optional<QString>>("type");
        QTest::addColumn<QJsonValue>("filter");
        // QJsonObject::value gives Undefined for a missing key, so this expectation means that no
        // "filter" key was sent, not that it was null.
        QTest::newRow("no type") << "roadmap" << std::optional<QString>() << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("page") << "roadmap" << std::optional<QString>("page")
                              << QJsonValue(QJsonObject{{"property", "object"}, {"value", "page"}});
        QTest::newRow("database") << "roadmap" << std::optional<QString>("database")
                                  << QJsonValue(QJsonObject{{"property", "object"}, {"value", "database"}});
        // The comparison is exact: "Page" is not "page", so the search runs unfiltered and reports
        // no error.
        QTest::newRow("capital letter") << "roadmap" << std::optional<QString>("Page")
                                        << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("other word") << "roadmap" << std::optional<QString>("block")
                                    << QJsonValue(QJsonValue::Undefined);
        // The outer blanks must survive in the request and in the heading alike, and the quotes
        // are not escaped in the heading.
        QTest::newRow("quotes, blanks kept")
            << " \"Q3\" plan " << std::optional<QString>() << QJsonValue(QJsonValue::Undefined);
    }
    void searchBody()
    {
        QFETCH(QString, query);
        QFETCH(std::optional<QString>, type);
        QFETCH(QJsonValue, filter);
        FakeHttpServer server;
        server.enqueue(notion(QStringLiteral("search.json")));
        const QString text = wait(connectorAt(server).search(query, type, token));
        // The heading repeats the query as given, and the opening bracket shows that the list of
        // results follows it, not the whole reply.
        QVERIFY2(text.startsWith("Notion search results for \"" + query + "\":\n\n[\n"), qPrintable(text));
        const QJsonObject sent = body(server.requests().first());
        QCOMPARE(sent.value("query"), QJsonValue(query));
        QCOMPARE(sent.value("filter"), filter);
    }

    // A filter goes with the query only when its text is JSON; any other is left out silently.
    void databaseFilter_data()
    {
        QTest::addColumn<std::optional<QString>>("filter");
        QTest::addColumn<QJsonValue>("sent");
        QTest::newRow("none") << std::optional<QString>() << QJsonValue(QJsonValue::Undefined);
        // Blanks are treated like a filter that was not given, and the query still goes out.
        QTest::newRow("blanks") << std::optional<QString>(" \n\t") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("not JSON") << std::optional<QString>("Stage = Doing") << QJsonValue(QJsonValue::Undefined);
        // A lone quoted text is dropped as well; the filters that are sent in this table are an
        // object and an array.
        QTest::newRow("a text") << std::optional<QString>("\"Doing\"") << QJsonValue(QJsonValue::Undefined);
        // An empty array is still passed on, so it is the form of the filter that is checked and
        // not whether it says anything.
        QTest::newRow("empty array") << std::optional<QString>("[]") << QJsonValue(QJsonArray());
        QTest::newRow("object, trimmed") << std::optional<QString>("\n {\"property\":\"Stage\",\"select\":{\"equals\":"
                                                                   "\"Doing\"}} ")
                                         << QJsonValue(QJsonObject{{"property", "Stage"},
                                                                   {"select", QJsonObject{{"equals", "Doing"}}}});
    }
    void databaseFilter()
    {
        QFETCH(std::optional<QString>, filter);
        QFETCH(QJsonValue, sent);
        FakeHttpServer server;
        server.enqueue(notion(QStringLiteral("database-query.json")));
        // A pasted link works in place of an id: the "?v=" part and the path before the id are
        // dropped, and the heading below shows the bare id.
        const QString link = QStringLiteral("https://www.notion.so/harbour/") + pageId + QStringLiteral("?v=9f1c");
        QCOMPARE(wait(connectorAt(server).queryDatabase(link, filter, token)),
                 "Notion database " + pageId + " results:\n\n" + prettyResults("notion/database-query.json"));
        QCOMPARE(body(server.requests().first()).value("filter"), sent);
    }

    // What the model reads when the service does not answer with results.
    void postOutcomes_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        // With 326 bytes the page exceeds the quoted 200, so the row shows the cut: 12 bytes of
        // tags and 188 of the x's.
        const QByteArray page = "<html><body>" + QByteArray(300, 'x') + "</body></html>";
        const QString title = QStringLiteral("Notion search results for \"launch\":\n\n");
        QTest::newRow("401") << FakeResponse::reply(401, "{\"code\":\"unauthorized\"}")
                             << "Error: Notion rejected the API key. Re-check Settings → Tools → Notion.";
        // Only 401 is reported as a rejected key. A 403 keeps the service's own words, which can
        // name the missing permission.
        QTest::newRow("403") << FakeResponse::reply(403, "{\"code\":\"restricted_resource\"}")
                             << "Error: Notion HTTP 403. {\"code\":\"restricted_resource\"}";
        QTest::newRow("500 page") << FakeResponse::reply(500, page, "text/html")
                                  << "Error: Notion HTTP 500. " + QString::fromLatin1(page.left(200));
        // Bytes that are not UTF-8 are left out of the message, which then ends in the blank after
        // the status.
        QTest::newRow("not UTF-8") << FakeResponse::reply(502, "\xff\xfe", "text/plain") << "Error: Notion HTTP 502. ";
        // A successful status with an unparsable body is no error: the heading appears with
        // "(empty)" below it.
        QTest::newRow("200, not JSON") << FakeResponse::reply(200, "maintenance", "text/plain") << title + "(empty)";
        // Without a "results" key the whole object is shown, but in the next row the key is there
        // with null in place of a list, and that reads as "(unreadable)".
        QTest::newRow("no results") << FakeResponse::reply(200, "{\"object\":\"list\"}")
                                    << title + "{\n    \"object\": \"list\"\n}";
        QTest::newRow("results not a list") << FakeResponse::reply(200, "{\"results\":null}") << title + "(unreadable)";
        QTest::newRow("time-out") << stalled() << "Error querying Notion: The request timed out.";
        QTest::newRow("too large") << oversized() << "Error: Notion's reply is larger than 5 MB. Narrow the query.";
    }
    void postOutcomes()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(response);
        NotionConnector connector = connectorAt(server);
        // The search goes by the tools limit; lowering it keeps the stalled row short, while the
        // quick limit stays at 5 seconds.
        connector.limits.tools = 500ms;
        QCOMPARE(run(connector, Operation::search), expected);
    }

    // The port has no listener, so the failure comes from the connection itself and not from an
    // HTTP status. The read and the connection test put their own prefix before the same reason.
    void transportFailure()
    {
        const QString refused = QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::closedPort());
        QCOMPARE(run(connectorAt(refused), Operation::search),
                 QStringLiteral("Error querying Notion: Connection refused"));
        QCOMPARE(run(connectorAt(refused), Operation::test), QStringLiteral("failure: Connection refused"));
    }

    // The page and its blocks are asked for side by side, and each section shows its own outcome.
    void pageRead()
    {
        FakeHttpServer server;
        // This reply is held back until release() is called, which freezes the page request in the
        // middle while the other one can go on.
        FakeResponse held = FakeResponse::stream({}, 0, "application/json");
        held.thenHeld(TestData::read("notion/page.json"));
        // Replies are tied to paths because the order of arrival is not fixed. The path for the
        // blocks is given without the "?page_size=100" that the request carries.
        server.enqueue("/v1/pages/" + pageId, held);
        server.enqueue("/v1/blocks/" + pageId + "/children", notion(QStringLiteral("blocks.json")));
        // A QCoro task starts running when it is called, not when it is awaited, so the requests
        // can leave before wait() is reached. The id is taken from the end of the slug
        // "Launch-plan-".
        QCoro::Task<QString> read = connectorAt(server).getPage(QStringLiteral("Launch-plan-") + pageId, token);
        // The blocks are asked for while the page's reply is still held.
        QTRY_COMPARE(server.requests().size(), 2);
        // One reply still held proves that the second request did not wait for the first to
        // finish.
        QCOMPARE(server.heldCount(), 1);
        // Must come before the wait, or the held page request would run into its time limit and
        // the properties section would show an error.
        server.release();
        // A QCoro task can be moved but not copied, so it is handed over with std::move.
        const QString text = wait(std::move(read));
        QCOMPARE(text,
                 "Notion page " + pageId + ":\n\n## Properties\n" + pretty(TestData::read("notion/page.json"))
                     + "\n\n## Content (top-level blocks)\n" + prettyResults("notion/blocks.json"));
    }

    // A page not shared shows the service's own reply; a section whose request failed says so,
    // and when both failed the read is an error.
    void pageReadFailures()
    {
        FakeHttpServer server;
        // A 404 counts as an answer: its body goes into the properties section as it was received,
        // without being printed anew, hence the plain comparison with the file.
        server.enqueue("/v1/pages/" + pageId, notion(QStringLiteral("not-found.json"), 404));
        server.enqueue("/v1/blocks/" + pageId + "/children", stalled());
        NotionConnector connector = connectorAt(server);
        connector.limits.tools = 500ms;
        QCOMPARE(wait(connector.getPage(pageId, token)),
                 "Notion page " + pageId + ":\n\n## Properties\n"
                     + QString::fromUtf8(TestData::read("notion/not-found.json"))
                     + "\n\n## Content (top-level blocks)\nError: The request timed out.");

        // The first replies are used up, so the same server and connector serve again, now with
        // both requests stalled. The headings disappear and one error line is returned.
        server.enqueue("/v1/pages/" + pageId, stalled());
        server.enqueue("/v1/blocks/" + pageId + "/children", stalled());
        QCOMPARE(wait(connector.getPage(pageId, token)),
                 QStringLiteral("Error querying Notion: The request timed out."));
    }

    // An id that is blank once a pasted address is taken apart would read another endpoint.
    void blankIdsAreNotSent_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("blanks") << "   ";
        // The address holds a host and a query but nothing between them that could be an id.
        QTest::newRow("an address without an id") << "https://www.notion.so/?v=1";
    }
    void blankIdsAreNotSent()
    {
        QFETCH(QString, id);
        FakeHttpServer server;
        // No reply is queued, because both calls are expected to return before anything is sent;
        // the count at the end confirms it.
        const NotionConnector connector = connectorAt(server);
        QCOMPARE(wait(connector.getPage(id, token)), QStringLiteral("Error: missing 'page_id' parameter"));
        QCOMPARE(wait(connector.queryDatabase(id, std::nullopt, token)),
                 QStringLiteral("Error: missing 'database_id' parameter"));
        QCOMPARE(server.requests().size(), 0);
    }

    // Ids go into the path as one segment; one that would move up the path is never sent.
    void idsInPaths_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::newRow("dashed id") << "2f6d1b9a-0c3e-4a8b-b7d5-1e9c4f2a6b30"
                                   << "/v1/databases/2f6d1b9a-0c3e-4a8b-b7d5-1e9c4f2a6b30/query";
        // Left as they are, "#" would begin a fragment and "%" an escape. Encoded, the id stays
        // one segment: the blank becomes %20, "#" becomes %23 and "%" becomes %25.
        QTest::newRow("delimiters") << "a b#c%d"
                                    << "/v1/databases/a%20b%23c%25d/query";
        // An empty path marks a row that must be refused. Resolved as a path,
        // "/v1/databases/../query" would mean "/v1/query".
        QTest::newRow("dots") << ".."
                              << "";
    }
    void idsInPaths()
    {
        QFETCH(QString, id);
        QFETCH(QString, path);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(200, "{\"results\":[]}"));
        const QString text = wait(connectorAt(server).queryDatabase(id, std::nullopt, token));
        // The reply queued above stays unused in this case; both the message and the missing
        // request are checked.
        if (path.isEmpty()) {
            QCOMPARE(text, QStringLiteral("Error: invalid URL"));
            QCOMPARE(server.requests().size(), 0);
            return;
        }
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(QString::fromLatin1(server.requests().first().target), path);
    }

    void formatResults_data()
    {
        QTest::addColumn<Result>("result");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<QString>("expected");
        // These helpers fill just the member that belongs to the kind, the value for json or the
        // bytes for raw, and leave the others empty.
        const auto json = [](const QJsonValue &value) { return Result{Result::Kind::json, value, {}, {}}; };
        const auto raw = [](const QByteArray &bytes) { return Result{Result::Kind::raw, {}, bytes, {}}; };
        // A default-made result stands for "no content", which is what a page read shows when its
        // root cannot be used.
        QTest::newRow("nothing") << Result{} << qsizetype(12000) << "(empty)";
        // The limit does not apply to raw text: 12 + 5000 characters come back whole although the
        // limit is 4000.
        QTest::newRow("raw, whole") << raw("{\"code\":\"x\"}" + QByteArray(5000, ' ')) << qsizetype(4000)
                                    << "{\"code\":\"x\"}" + QString(5000, u' ');
        // The byte 0xC3 starts a two-byte character in UTF-8, so on its own it cannot be decoded.
        QTest::newRow("raw, not UTF-8") << raw("\xc3") << qsizetype(4000) << "(unreadable)";
        QTest::newRow("too large") << Result{Result::Kind::tooLarge, {}, {}, {}} << qsizetype(8000)
                                   << "(larger than 5 MB, not read)";
        // When "results" is a list, its neighbours such as "next" are left out; an array at the
        // top is printed as it is.
        QTest::newRow("results") << json(QJsonObject{{"results", QJsonArray{1}}, {"next", 2}}) << qsizetype(12000)
                                 << "[\n    1\n]";
        QTest::newRow("an array whole") << json(QJsonArray{QJsonObject{{"b", 1}, {"a", 2}}}) << qsizetype(12000)
                                        << "[\n    {\n        \"a\": 2,\n        \"b\": 1\n    }\n]";
        // "[\n    \"" and "\"\n]" (10 characters) around the text.
        const QString exact(3990, u'x');
        // With the 10 characters around it the text reaches 3990 + 10 = 4000, and a text that just
        // fills the limit is not cut.
        QTest::newRow("exactly the limit")
            << json(QJsonArray{exact}) << qsizetype(4000) << "[\n    \"" + exact + "\"\n]";
        // An accent that combines with its letter counts as one character with it.
        const QString over = QString(3990, u'x') + QStringLiteral("e\u0301");
        // Counted as readers see them, 3990 + 1 + 10 makes 4001 characters, though the string has
        // 4002 QChars. Cutting at 4000 QChars would lose the line break too, but just the bracket
        // may go.
        QTest::newRow("one over") << json(QJsonArray{over}) << qsizetype(4000)
                                  << "[\n    \"" + over + "\"\n" + "\n… (truncated at 4 KB — narrow the query)";
        // The 7 characters before the text leave room for 12000 - 7 = 11993 letters. The size in
        // the note follows the limit: 4000 gives 4 KB and 12000 gives 12 KB.
        QTest::newRow("twelve") << json(QJsonArray{QString(12000, u'y')}) << qsizetype(12000)
                                << "[\n    \"" + QString(11993, u'y') + "\n… (truncated at 12 KB — narrow the query)";
    }
    void formatResults()
    {
        QFETCH(Result, result);
        QFETCH(qsizetype, limit);
        QFETCH(QString, expected);
        QCOMPARE(NotionConnector::formatResults(result, limit), expected);
    }

    void normalizeID_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("id");
        // Three steps show here: the query is cut off, the last part of the path is taken, and the
        // id is split from the slug before it.
        QTest::newRow("page link") << "https://www.notion.so/harbour/Launch-plan-" + pageId + "?pvs=4" << pageId;
        QTest::newRow("database link with view") << "https://www.notion.so/" + pageId + "?v=1c2d" << pageId;
        // A dashed id has to survive whole. Its piece after the last dash has 12 characters and
        // must not be mistaken for the id.
        QTest::newRow("dashed form") << "2f6d1b9a-0c3e-4a8b-b7d5-1e9c4f2a6b30"
                                     << "2f6d1b9a-0c3e-4a8b-b7d5-1e9c4f2a6b30";
        QTest::newRow("bare, with blanks") << " \n" + pageId + "\t" << pageId;
        // The last part that is not empty counts, so a slash at the end does not give an empty id.
        QTest::newRow("trailing slash") << "notion.so/abc/"
                                        << "abc";
        // With no part to take, the text is returned as it was, while a text of blanks becomes
        // empty and is caught by the check for a missing id.
        QTest::newRow("only slashes") << "///"
                                      << "///";
        QTest::newRow("blanks") << "   "
                                << "";
        // A tail after a dash is split off only if it looks like an id; "x" does not, so an
        // ordinary name keeps its dash.
        QTest::newRow("short tail") << "word-x"
                                    << "word-x";
    }
    void normalizeID()
    {
        QFETCH(QString, text);
        QFETCH(QString, id);
        QCOMPARE(NotionConnector::normalizeID(text), id);
    }

    void plainTitle_data()
    {
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<std::optional<QString>>("title");
        using Title = std::optional<QString>;
        // Segments are not joined: "Road" and "map" give "Road".
        QTest::newRow("database title, first segment")
            << QByteArray("{\"title\":[{\"plain_text\":\"Road\"},{\"plain_text\":\"map\"}]}") << Title("Road");
        QTest::newRow("title property") << QByteArray("{\"properties\":{\"Name\":{\"type\":\"title\",\"title\":"
                                                      "[{\"plain_text\":\"Plan\"}]}}}")
                                        << Title("Plan");
        // An empty title list does not end the search; the properties are tried next.
        QTest::newRow("empty title, then property") << QByteArray(
            "{\"title\":[],\"properties\":{\"T\":{\"type\":\"title\",\"title\":[{\"plain_text\":\"P\"}]}}}")
                                                    << Title("P");
        // Property A has a filled "title" list but another type, and B has the right type but no
        // segment, so the search goes on to C.
        QTest::newRow("other properties passed over")
            << QByteArray("{\"properties\":{\"A\":{\"type\":\"rich_text\",\"title\":[{\"plain_text\":\"no\"}]},"
                          "\"B\":{\"type\":\"title\",\"title\":[]},\"C\":{\"type\":\"title\",\"title\":"
                          "[{\"plain_text\":\"yes\"}]}}}")
            << Title("yes");
        // One segment that is not an object makes the whole list unusable, even though the first
        // has a good text.
        QTest::newRow("segments not objects") << QByteArray("{\"title\":[{\"plain_text\":\"a\"},\"b\"]}") << Title();
        // The number 3 is not turned into text, so no title is found.
        QTest::newRow("plain text not a text") << QByteArray("{\"title\":[{\"plain_text\":3}]}") << Title();
        QTest::newRow("none") << QByteArray("{\"object\":\"page\"}") << Title();
    }
    void plainTitle()
    {
        QFETCH(QByteArray, result);
        QFETCH(std::optional<QString>, title);
        QCOMPARE(NotionConnector::plainTitle(QJsonDocument::fromJson(result).object()), title);
    }

    void connectionTest_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        // The page is 213 bytes long and the message quotes 120 of them, that is 6 bytes of tag
        // and 114 of the x's.
        const QByteArray page = "<html>" + QByteArray(200, 'x') + "</html>";
        QTest::newRow("bot of a workspace")
            << notion(QStringLiteral("users-me.json")) << "success: Connected as Velnora Reader · Harbour Logistics";
        QTest::newRow("no bot") << FakeResponse::reply(200, "{\"name\":\"Ana\"}") << "success: Connected as Ana";
        // A workspace name of the wrong type is ignored like a missing one; the name alone follows
        // "Connected as".
        QTest::newRow("workspace not a text")
            << FakeResponse::reply(200, "{\"name\":\"Ana\",\"bot\":{\"workspace_name\":1}}")
            << "success: Connected as Ana";
        // The status decides about success, and the body just adds details when it can be read.
        QTest::newRow("not JSON") << FakeResponse::reply(200, "ok", "text/plain") << "success: Connected";
        QTest::newRow("401") << FakeResponse::reply(401, "{}")
                             << "failure: Token rejected. Check Settings → Tools → Notion.";
        // Unlike 401, a 403 is not called a rejected token; it is shown with its status and the
        // start of the body.
        QTest::newRow("403") << FakeResponse::reply(403, page, "text/html")
                             << "failure: HTTP 403. " + QString::fromLatin1(page.left(120));
        QTest::newRow("time-out") << stalled() << "failure: The request timed out.";
    }
    void connectionTest()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(response);
        NotionConnector connector = connectorAt(server);
        // Lowers the quick limit, the one that the connection test obeys, so the stalled row ends
        // after half a second.
        connector.limits.quick = 500ms;
        QCOMPARE(run(connector, Operation::test), expected);
    }

    void digest_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pages and databases")
            << notion(QStringLiteral("search.json"))
            << "Notion content the integration can see:\nDatabases: Roadmap\nPages: Launch plan, Onboarding checklist";
        // The first page has an empty title, followed by P1 to P20. It must not use up one of the
        // fifteen places, or the list would stop at P14.
        QJsonArray many{titledPage(QString())};
        for (int i = 1; i <= 20; ++i)
            many.append(titledPage(QStringLiteral("P%1").arg(i)));
        QStringList first15;
        for (int i = 1; i <= 15; ++i)
            first15.append(QStringLiteral("P%1").arg(i));
        // All 21 entries are pages, so there is no line for databases; the five titles from P16 on
        // are dropped without a note.
        QTest::newRow("fifteen pages at most")
            << FakeResponse::reply(200, QJsonDocument(QJsonObject{{"results", many}}).toJson())
            << "Notion content the integration can see:\nPages: " + first15.join(", ");
        // A page without a title has nothing to show, and when no entry is left the digest is
        // absent, not a bare heading.
        QTest::newRow("nothing titled") << FakeResponse::reply(200, "{\"results\":[{\"object\":\"page\"}]}") << "none";
        QTest::newRow("results not objects") << FakeResponse::reply(200, "{\"results\":[1]}") << "none";
        // A digest failure stays silent: unlike the connection test, it gives no reason for the
        // 401.
        QTest::newRow("401") << FakeResponse::reply(401, "{\"results\":[]}") << "none";
    }
    void digest()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(response);
        QCOMPARE(run(connectorAt(server), Operation::digest), expected);
    }

    // The token never follows a redirect to another host.
    void redirects()
    {
        FakeHttpServer server;
        FakeHttpServer elsewhere;
        // The second server would answer normally, so a redirect that was followed would lead to
        // results and not to the expected refusal.
        elsewhere.setResponder([](const RecordedRequest &) { return FakeResponse::reply(200, "{\"results\":[]}"); });
        // A responder is used because four operations follow, one of them with two requests, and
        // each request must be redirected.
        server.setResponder([&elsewhere](const RecordedRequest &) { return redirectTo(elsewhere); });
        const NotionConnector connector = connectorAt(server);
        QCOMPARE(run(connector, Operation::search), "Error querying Notion: " + redirectRefused(elsewhere));
        QCOMPARE(run(connector, Operation::test), "failure: " + redirectRefused(elsewhere));
        QCOMPARE(run(connector, Operation::digest), QStringLiteral("none"));
        // Both requests of the page read are refused, so the result is the single error line and
        // not a page with two failed sections.
        QCOMPARE(run(connector, Operation::page), "Error querying Notion: " + redirectRefused(elsewhere));
        // Checked after all the operations, so one count covers them together.
        QCOMPARE(elsewhere.requests().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestNotionConnector)
#include "tst_notionconnector.moc"
