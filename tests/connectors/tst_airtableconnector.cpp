/*
 * Runs the Airtable connector against a local fake HTTP server and compares the text it returns,
 * and often the requests the server recorded, with literals. Most tests go through run(), which
 * hands the connector to outcome(); that coroutine makes the call for one Operation and turns its
 * result into one QString, so a single table can cover calls with different result types. The
 * tests that vary ids or query values call the connector directly, because outcome() passes fixed
 * ones. Qt Test calls each slot once per row of the `_data` slot of the same name. Servers and
 * connectors are locals of the slots, so no replies or changed limits pass from one row to the
 * next, and replies must be set up before the call that needs them.
 */
#include "airtableconnector.h"
#include "connectorreplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

using Items = QList<std::pair<QString, QString>>;

// Default key of run(), and the text requestsOfEachOperation() expects after "Bearer".
const QString token = QStringLiteral("patK3p9Qa1.secret");
const QString base = QStringLiteral("appH7kq2Lm9Xc3Rt1");

AirtableConnector connectorAt(const QString &root)
{
    // Designated initializers must follow the order in which the fields are declared. Tests that
    // wait for a time-out lower one limit on their own connector, so that a stalled row ends after
    // 500 ms and not after five seconds.
    return AirtableConnector{root, {.tools = 5s, .quick = 5s, .tables = 5s}};
}

// The connector is given the root as text, so the server has to stay alive for as long as calls
// are made through it.
AirtableConnector connectorAt(const FakeHttpServer &server)
{
    return connectorAt(server.baseUrl());
}

FakeResponse airtable(const QString &file, int status = 200)
{
    return recorded(QStringLiteral("airtable/") + file, status);
}

// A base list of `count` bases named B1, B2...
QByteArray bases(int count)
{
    QJsonArray list;
    for (int i = 1; i <= count; ++i)
        list.append(QJsonObject{{"id", QStringLiteral("app%1").arg(i)}, {"name", QStringLiteral("B%1").arg(i)}});
    // toJson() indents by default and writes a blank after each colon. digest() searches for
    // "name": "B2" in that form, so compact output would leave its replacement without effect.
    return QJsonDocument(QJsonObject{{"bases", list}}).toJson();
}

// A table list of `count` tables named T1, T2...
QByteArray tables(int count)
{
    QJsonArray list;
    for (int i = 1; i <= count; ++i)
        list.append(QJsonObject{{"id", QStringLiteral("tbl%1").arg(i)}, {"name", QStringLiteral("T%1").arg(i)}});
    return QJsonDocument(QJsonObject{{"tables", list}}).toJson();
}

// The calls that outcome() can make, stored as a column in the test tables. A new value needs a
// case there and a row in requestsOfEachOperation_data().
enum class Operation { tables, records, record, bases, test, digest };

// Connector and key are taken by value because a coroutine keeps its parameters in its own frame:
// the copies live across each suspension, where references could outlast what they refer to.
QCoro::Task<QString> outcome(AirtableConnector connector, Operation operation, QString key)
{
    switch (operation) {
    case Operation::tables:
        co_return co_await connector.listTables(base, key);
    case Operation::records:
        co_return co_await connector.listRecords(base, QStringLiteral("Accounts"), std::nullopt, std::nullopt, 20, key);
    case Operation::record:
        co_return co_await connector.getRecord(base, QStringLiteral("Accounts"), QStringLiteral("recX9a1"), key);
    case Operation::bases:
        co_return co_await connector.get(QStringLiteral("/v0/meta/bases"), QStringLiteral("Airtable bases:"), key);
    case Operation::test:
        co_return described(co_await connector.testConnection(key));
    case Operation::digest:
        // A missing digest becomes "none", so that it can be compared as text like the other
        // results.
        co_return (co_await connector.fetchSchemaDigest(key)).value_or(QStringLiteral("none"));
    }
    // The cases above all return. This line keeps a path without co_return out of the coroutine,
    // since running off the end of one that yields a value is undefined.
    co_return QString();
}

// Blocks until the coroutine is done. waitFor() runs an event loop meanwhile, so network events
// and timers are still handled.
QString run(const AirtableConnector &connector, Operation operation, const QString &key = token)
{
    return QCoro::waitFor(outcome(connector, operation, key));
}

}  // namespace

// Makes the type usable in the QVariant-based columns of QTest. The macro has to stand outside the
// namespace that holds the type.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(FakeResponse)

class TestAirtableConnector : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Requests must reach the local server directly; a proxy in between would change what it
        // records. Qt Test runs this slot once, before the first test.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    // Every request is a GET with the token that asks for JSON; only the reads for the model name
    // the agent.
    void requestsOfEachOperation_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("namesTheAgent");
        QTest::newRow("tables") << Operation::tables << "/v0/meta/bases/" + base + "/tables" << true;
        // The query follows from the arguments in outcome(): a limit of 20, and neither formula
        // nor fields, which therefore do not appear.
        QTest::newRow("records") << Operation::records << "/v0/" + base + "/Accounts?maxRecords=20" << true;
        QTest::newRow("record") << Operation::record << "/v0/" + base + "/Accounts/recX9a1" << true;
        QTest::newRow("bases") << Operation::bases << "/v0/meta/bases" << true;
        QTest::newRow("test") << Operation::test << "/v0/meta/whoami" << false;
        QTest::newRow("digest") << Operation::digest << "/v0/meta/bases" << false;
    }
    void requestsOfEachOperation()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, target);
        QFETCH(bool, namesTheAgent);
        FakeHttpServer server;
        // An empty base list is enough for all six operations. It also ends the digest after its
        // first request, so the count of one below holds for that row too.
        server.enqueue(FakeResponse::reply(200, "{\"bases\":[]}"));
        // The root gets a trailing slash here, while the expected targets begin with a single one:
        // the connector must not send "//v0/meta/whoami".
        run(connectorAt(server.baseUrl() + u'/'), operation);
        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest &request = server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(QString::fromLatin1(request.target), target);
        QCOMPARE(request.header("Authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        // Compares two truth values. Rows with false ask only that the header differs from this
        // text, not that it is absent.
        QCOMPARE(request.header("User-Agent") == "Velnora/1.0", namesTheAgent);
        QVERIFY(!request.hasHeader("Content-Type"));
    }

    // Without a token nothing is sent; so too without an API root to send it to.
    void refusals_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("expected");
        // No server is started for these rows. A request sent by mistake would end in a network
        // error, not in the message about the missing or unusable token.
        const QString site = QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::closedPort());
        const QString notConfigured = QStringLiteral("Error: Airtable is not configured. Settings → Tools → Airtable.");
        QTest::newRow("no token, tables") << site << "" << Operation::tables << notConfigured;
        QTest::newRow("no token, records") << site << "" << Operation::records << notConfigured;
        QTest::newRow("no token, record") << site << "" << Operation::record << notConfigured;
        QTest::newRow("no token, test") << site << "" << Operation::test
                                        << "failure: Paste your Personal Access Token.";
        QTest::newRow("no token, digest") << site << "" << Operation::digest << "none";
        // A token no header can carry is never sent.
        const QString refused = QStringLiteral("The Airtable personal access token holds a line break or another "
                                               "character that a request cannot carry; nothing was sent.");
        // Put into a header as it is, this key would end the line after "pat" and begin a header X
        // of its own. The refusal carries the same prefix as other errors of the operation.
        QTest::newRow("line break, records")
            << site << "pat\r\nX: 1" << Operation::records << "Error querying Airtable: " + refused;
        // U+2028 lies above U+00FF, so it has no Latin-1 byte.
        QTest::newRow("beyond Latin-1, test") << site << "pat\u2028" << Operation::test << "failure: " + refused;
        // Among these are a scheme that is not HTTP and a root with a fragment, where an appended
        // path would become part of the fragment. Each operation words the refusal in its own way,
        // and the digest stays silent.
        for (const char *root : {"", "ftp://api.airtable.example", "https://api.airtable.example#x"}) {
            QTest::addRow("root '%s', bases", root) << root << token << Operation::bases << "Error: invalid URL";
            QTest::addRow("root '%s', records", root)
                << root << token << Operation::records << "Error: invalid Airtable URL";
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

    // Each id is one path segment: a table named with "/" stays one table. The title shows the
    // names as given.
    void idsInPaths_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("path");
        QTest::newRow("blank") << "Orders 2024"
                               << "recX9a1"
                               << "/v0/" + base + "/Orders%202024/recX9a1";
        QTest::newRow("slash") << "Orders / 2024"
                               << "recX9a1"
                               << "/v0/" + base + "/Orders%20%2F%202024/recX9a1";
        // The percent sign of the record id is encoded as well: "rec%2F" becomes "rec%252F", so
        // text that looks encoded is still taken literally. The é becomes its two UTF-8 bytes,
        // %C3%A9.
        QTest::newRow("delimiters and accents") << "Café?x#y&z+1"
                                                << "rec%2F"
                                                << "/v0/" + base + "/Caf%C3%A9%3Fx%23y%26z%2B1/rec%252F";
        // An empty path marks a row that must be refused. Percent-encoding does not help with "."
        // and "..", because URL handling treats them as steps in the path: "/v0/" + base +
        // "/../recX9a1" would turn into "/v0/recX9a1".
        QTest::newRow("dots") << ".."
                              << "recX9a1"
                              << "";
        QTest::newRow("dot record") << "Accounts"
                                    << "."
                                    << "";
    }
    void idsInPaths()
    {
        QFETCH(QString, table);
        QFETCH(QString, record);
        QFETCH(QString, path);
        FakeHttpServer server;
        server.enqueue(airtable(QStringLiteral("record.json")));
        const QString text = wait(connectorAt(server).getRecord(base, table, record, token));
        if (path.isEmpty()) {
            QCOMPARE(text, QStringLiteral("Error: invalid URL"));
            QCOMPARE(server.requests().size(), 0);
            return;
        }
        // Checks only the title and the start of the JSON object; formatResponse() covers the
        // layout in detail.
        QVERIFY2(text.startsWith("Airtable record " + record + ":\n\n{\n"), qPrintable(text));
        QCOMPARE(server.requests().first().path(), path);
    }

    void recordQuery_data()
    {
        // The rows stream qint64 and std::optional values explicitly, because QTest requires each
        // value to have the exact type of its column.
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<std::optional<QString>>("formula");
        QTest::addColumn<std::optional<QString>>("fields");
        QTest::addColumn<Items>("query");
        using Text = std::optional<QString>;
        QTest::newRow("defaults") << qint64(20) << Text() << Text() << Items{{"maxRecords", "20"}};
        // The limit is brought into the range 1 to 100: 0 and -4 become 1, and 500 becomes 100.
        QTest::newRow("zero") << qint64(0) << Text() << Text() << Items{{"maxRecords", "1"}};
        QTest::newRow("negative") << qint64(-4) << Text() << Text() << Items{{"maxRecords", "1"}};
        QTest::newRow("too many") << qint64(500) << Text() << Text() << Items{{"maxRecords", "100"}};
        // A formula of nothing but white space counts as none, so the parameter is left out and
        // not sent empty.
        QTest::newRow("blank formula") << qint64(20) << Text(" \n ") << Text() << Items{{"maxRecords", "20"}};
        // A "+" reaches the service as a plus, not as a blank.
        QTest::newRow("formula trimmed") << qint64(20) << Text("\n {Total} + 1 > 10 & {Name}='A=B' ") << Text()
                                         << Items{{"maxRecords", "20"},
                                                  {"filterByFormula", "{Total} + 1 > 10 & {Name}='A=B'"}};
        // The text is split at commas, empty parts are dropped and each name becomes a "fields[]"
        // pair of its own. Blanks and tabs around a name go, but the line break after "Notes"
        // stays, unlike the one before the formula above.
        QTest::newRow("field names") << qint64(20) << Text() << Text(" Name ,, \tOwner\t, Notes\n, ")
                                     << Items{{"maxRecords", "20"},
                                              {"fields[]", "Name"},
                                              {"fields[]", "Owner"},
                                              {"fields[]", "Notes\n"}};
        QTest::newRow("commas and blanks") << qint64(20) << Text() << Text(" , ,,") << Items{{"maxRecords", "20"}};
    }
    void recordQuery()
    {
        QFETCH(qint64, limit);
        QFETCH(std::optional<QString>, formula);
        QFETCH(std::optional<QString>, fields);
        QFETCH(Items, query);
        FakeHttpServer server;
        server.enqueue(airtable(QStringLiteral("records.json")));
        const QString text = wait(
            connectorAt(server).listRecords(base, QStringLiteral("Orders / 2024"), formula, fields, limit, token));
        QVERIFY2(text.startsWith("Records of Orders / 2024 in base " + base + ":\n\n[\n"), qPrintable(text));
        QCOMPARE(server.requests().first().path(), "/v0/" + base + "/Orders%20%2F%202024");
        // The list comparison covers order and repeated keys: maxRecords comes first, and
        // "fields[]" may occur several times, which a map would not show.
        QCOMPARE(server.requests().first().decodedQuery(), query);
    }

    // What the model reads when the service does not answer with records.
    void readOutcomes_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        // The page has 12 + 300 + 14 = 326 bytes. The message keeps the first 200, that is the 12
        // of the opening tags and 188 times "x", and adds no mark for the cut.
        const QByteArray page = "<html><body>" + QByteArray(300, 'x') + "</body></html>";
        QTest::newRow("401") << airtable(QStringLiteral("unauthorized.json"), 401)
                             << "Error: Airtable rejected the API key (HTTP 401). Check token scopes "
                                "(data.records:read + schema.bases:read).";
        QTest::newRow("403") << FakeResponse::reply(403, "{}")
                             << "Error: Airtable rejected the API key (HTTP 403). Check token scopes "
                                "(data.records:read + schema.bases:read).";
        QTest::newRow("404") << FakeResponse::reply(404, "{\"error\":\"NOT_FOUND\"}")
                             << "Error: not found (HTTP 404). {\"error\":\"NOT_FOUND\"}";
        QTest::newRow("422") << FakeResponse::reply(422, "{\"error\":{\"type\":\"INVALID_FILTER_BY_FORMULA\"}}")
                             << "Error: Airtable HTTP 422. {\"error\":{\"type\":\"INVALID_FILTER_BY_FORMULA\"}}";
        QTest::newRow("500 page") << FakeResponse::reply(500, page, "text/html")
                                  << "Error: Airtable HTTP 500. " + QString::fromLatin1(page.left(200));
        QTest::newRow("time-out") << stalled() << "Error querying Airtable: The request timed out.";
        // The reply announces 1 GiB, sends 100 × 65536 = 6,553,600 bytes and then stalls. The
        // connector has to give up by size; if it waited for the end, the row would report a
        // time-out.
        QTest::newRow("too large") << oversized()
                                   << "Error: Airtable's reply is larger than 5 MB. Narrow with formula or fields.";
    }
    void readOutcomes()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(response);
        AirtableConnector connector = connectorAt(server);
        // Must be set before run(), which passes a copy of the connector to the coroutine.
        connector.limits.tools = 500ms;
        QCOMPARE(run(connector, Operation::records), expected);
    }

    void formatResponse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // The list is taken out of its wrapper and "offset" is dropped, so nothing in the text
        // tells that more records exist.
        QTest::newRow("records") << QByteArray("{\"records\":[{\"id\":\"r\"}],\"offset\":\"o\"}")
                                 << "T:\n\n[\n    {\n        \"id\": \"r\"\n    }\n]";
        QTest::newRow("bases") << QByteArray("{\"bases\":[],\"offset\":null}") << "T:\n\n[\n]";
        QTest::newRow("tables") << QByteArray("{\"tables\":{\"a\":1}}") << "T:\n\n{\n    \"a\": 1\n}";
        QTest::newRow("records first") << QByteArray("{\"tables\":[1],\"records\":[2]}") << "T:\n\n[\n    2\n]";
        // With none of the list members present, the whole object is printed. QJsonObject keeps
        // its keys sorted, which puts "fields" before "id".
        QTest::newRow("one record") << QByteArray("{\"id\":\"r\",\"fields\":{}}")
                                    << "T:\n\n{\n    \"fields\": {\n    },\n    \"id\": \"r\"\n}";
        QTest::newRow("array") << QByteArray("[true]") << "T:\n\n[\n    true\n]";
        // A member that is present but null gives this text alone, without the title; the row for
        // bytes that are not UTF-8 keeps the title.
        QTest::newRow("records null") << QByteArray("{\"records\":null}") << "(unreadable)";
        QTest::newRow("not JSON") << QByteArray("Bad gateway") << "T:\n\nBad gateway";
        QTest::newRow("not UTF-8") << QByteArray("\xff") << "T:\n\n(unreadable)";
        // "[\n    \"" and "\"\n]" (10 characters) around the text.
        const QString exact(11990, u'x');
        // 11990 + 10 = 12000 characters, the longest JSON that passes whole. The title and the
        // newline that toJson() puts at the end do not count.
        QTest::newRow("exactly the cut") << QJsonDocument(QJsonArray{exact}).toJson()
                                         << "T:\n\n[\n    \"" + exact + "\"\n]";
        // At 12001 characters the cut removes just the closing bracket. The newline before it is
        // still within the 12000, and the note starts with another, hence two in a row.
        QTest::newRow("one over") << QJsonDocument(QJsonArray{exact + u'y'}).toJson()
                                  << "T:\n\n[\n    \"" + exact + "y\"\n"
                + "\n… (truncated at 12 KB — narrow with formula or fields)";
    }
    void formatResponse()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(AirtableConnector::formatResponse(body, QStringLiteral("T:")), expected);
    }

    void connectionTest_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        // 6 + 200 + 7 = 213 bytes, of which the connection test shows 120, fewer than the 200 of
        // the reads.
        const QByteArray page = "<html>" + QByteArray(200, 'x') + "</html>";
        QTest::newRow("connected") << airtable(QStringLiteral("whoami.json"))
                                   << "success: Connected as ana@harbour.example";
        // Status 200 alone decides success. The e-mail address is an addition that is left out
        // when the reply has none or is not JSON.
        QTest::newRow("no e-mail") << FakeResponse::reply(200, "{\"id\":\"usr1\"}") << "success: Connected";
        QTest::newRow("not JSON") << FakeResponse::reply(200, "ok", "text/plain") << "success: Connected";
        QTest::newRow("403") << FakeResponse::reply(403, "{}")
                             << "failure: Token rejected. Need data.records:read + schema.bases:read scopes.";
        QTest::newRow("500") << FakeResponse::reply(500, page, "text/html")
                             << "failure: HTTP 500. " + QString::fromLatin1(page.left(120));
        QTest::newRow("time-out") << stalled() << "failure: The request timed out.";
    }
    void connectionTest()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(response);
        AirtableConnector connector = connectorAt(server);
        // The connection test is bound by `quick`, while the reads in readOutcomes() are bound by
        // `tools`.
        connector.limits.quick = 500ms;
        QCOMPARE(run(connector, Operation::test), expected);
    }

    // Five bases at most, each with six table names at most, asked for one after another.
    void digest()
    {
        FakeHttpServer server;
        QByteArray list = bases(7);
        // The second base lacks a name: no line, but it takes one of the five places.
        list.replace("\"name\": \"B2\"", "\"title\": \"B2\"");
        // Replies are queued per path, so each table list goes to its base whatever the order of
        // the requests.
        server.enqueue(QStringLiteral("/v0/meta/bases"), FakeResponse::reply(200, list));
        // Eight tables give six names and "…"; the six of the next base fill the limit exactly and
        // get no such mark.
        server.enqueue(QStringLiteral("/v0/meta/bases/app1/tables"), FakeResponse::reply(200, tables(8)));
        server.enqueue(QStringLiteral("/v0/meta/bases/app3/tables"), FakeResponse::reply(200, tables(6)));
        // The body holds two tables, but with status 401 they are ignored. The base keeps its line
        // without names, as it does for the empty list below, and the digest goes on to the next
        // base.
        server.enqueue(QStringLiteral("/v0/meta/bases/app4/tables"), FakeResponse::reply(401, tables(2)));
        server.enqueue(QStringLiteral("/v0/meta/bases/app5/tables"), FakeResponse::reply(200, "{\"tables\":[]}"));
        QCOMPARE(run(connectorAt(server), Operation::digest),
                 QStringLiteral("Airtable bases (use the IDs in airtable_list_records calls):\n"
                                "- **B1** (`app1`): T1, T2, T3, T4, T5, T6, …\n"
                                "- **B3** (`app3`): T1, T2, T3, T4, T5, T6\n"
                                "- **B4** (`app4`)\n"
                                "- **B5** (`app5`)"));
        QStringList paths;
        for (const RecordedRequest &request : server.requests())
            paths.append(request.path());
        // Shows the order of the requests and which are missing: app2 has no usable name, and app6
        // and app7 lie beyond the fifth place, so their tables are not asked for.
        QCOMPARE(paths,
                 (QStringList{"/v0/meta/bases", "/v0/meta/bases/app1/tables", "/v0/meta/bases/app3/tables",
                              "/v0/meta/bases/app4/tables", "/v0/meta/bases/app5/tables"}));
    }

    void noDigest_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::newRow("401") << airtable(QStringLiteral("unauthorized.json"), 401);
        QTest::newRow("no bases") << FakeResponse::reply(200, "{\"bases\":[]}");
        // An entry that is not an object gives no line, and a digest without lines counts as no
        // digest, not as a bare heading.
        QTest::newRow("bases not objects") << FakeResponse::reply(200, "{\"bases\":[\"app1\"]}");
        QTest::newRow("not JSON") << FakeResponse::reply(200, "<html></html>", "text/html");
    }
    void noDigest()
    {
        QFETCH(FakeResponse, response);
        FakeHttpServer server;
        server.enqueue(response);
        QCOMPARE(run(connectorAt(server), Operation::digest), QStringLiteral("none"));
        // The first reply settles the matter: there is no second try and no request for tables.
        QCOMPARE(server.requests().size(), 1);
    }

    // The token never follows a redirect to another host.
    void redirects()
    {
        FakeHttpServer server;
        FakeHttpServer elsewhere;
        // The other server would answer with a valid base list, so a client that followed the
        // redirect would not run into an error that hides it.
        elsewhere.setResponder([](const RecordedRequest &) { return FakeResponse::reply(200, bases(1)); });
        // A responder serves all three calls below, where a single queued reply would serve one.
        // It holds `elsewhere` by reference, so that server must live until the last call.
        server.setResponder([&elsewhere](const RecordedRequest &) { return redirectTo(elsewhere); });
        const AirtableConnector connector = connectorAt(server);
        QCOMPARE(run(connector, Operation::records), "Error querying Airtable: " + redirectRefused(elsewhere));
        QCOMPARE(run(connector, Operation::test), "failure: " + redirectRefused(elsewhere));
        QCOMPARE(run(connector, Operation::digest), QStringLiteral("none"));
        // The digest gives "none" for many reasons, so this count is what shows that it did not
        // follow the redirect either.
        QCOMPARE(elsewhere.requests().size(), 0);
    }
};

// Builds main() around a QCoreApplication, which gives the event loop and network without a
// display. The .moc file is included below because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_GUILESS_MAIN(TestAirtableConnector)
#include "tst_airtableconnector.moc"
