/*
 * Runs the Notion, Airtable and Linear tools against a local HTTP server and checks both what a
 * tool answers and what it sends. Rows from a _data function name a tool, its JSON input and a
 * key; the matching test looks the tool up by name, waits for its coroutine, and compares the
 * answer and then the recorded requests. A row with an empty request list stands for a refusal:
 * its answer must match in full and the server must have seen nothing. The server's replies come
 * from recorded files picked by path or query text. The last test has no rows and checks how an
 * overlong answer ends.
 */
#include "airtabletools.h"
#include "fakehttpserver.h"
#include "lineartools.h"
#include "notiontools.h"
#include "testdata.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The signature the tools share: the JSON input, the key, then the connector by value. With one
// alias per connector type, a table can hold plain function pointers.
template <typename Connector>
using Entry = QCoro::Task<QString> (*)(QString, QString, Connector);

// The tests look names up with value(), which gives a null pointer for a name that is not in the
// table, and calling that would crash the test. A tool name used in a row must therefore match a
// key here exactly.
const QHash<QString, Entry<NotionConnector>> notionTools{
    {QStringLiteral("notion_search"), notionSearchTool},
    {QStringLiteral("notion_get_page"), notionGetPageTool},
    {QStringLiteral("notion_query_database"), notionQueryDatabaseTool},
};
const QHash<QString, Entry<AirtableConnector>> airtableTools{
    {QStringLiteral("airtable_list_tables"), airtableListTablesTool},
    {QStringLiteral("airtable_list_records"), airtableListRecordsTool},
    {QStringLiteral("airtable_get_record"), airtableGetRecordTool},
};
const QHash<QString, Entry<LinearConnector>> linearTools{
    {QStringLiteral("linear_search_issues"), linearSearchIssuesTool},
    {QStringLiteral("linear_get_issue"), linearGetIssueTool},
    {QStringLiteral("linear_list_projects"), linearListProjectsTool},
};

// Thirty-two hex digits without dashes. The rows build both the input and the expected text from
// it, so the two cannot drift apart.
const QString pageId = QStringLiteral("2f6d1b9a0c3e4a8bb7d51e9c4f2a6b30");
const QString base = QStringLiteral("appH7kq2Lm9Xc3Rt1");

FakeResponse recorded(const QString &file)
{
    // The status is 200 whatever the file holds, so a test that needs an error status has to build
    // its own reply.
    return FakeResponse::reply(200, TestData::read(file));
}

// Each request as "METHOD target" and the body, when there is one.
QStringList sent(const FakeHttpServer &server)
{
    // For a request without a body the joined text ends in a space, which trimmed() takes off:
    // "GET /v1/pages/x " becomes "GET /v1/pages/x".
    QStringList lines;
    for (const RecordedRequest &request : server.requests())
        lines.append(QString::fromUtf8(request.method + ' ' + request.target + ' ' + request.body).trimmed());
    return lines;
}

// Each GraphQL request as its field line and its variables.
QStringList sentQueries(const FakeHttpServer &server)
{
    // GraphQL requests differ in their body and not in their target, so method and path are left
    // out here.
    QStringList lines;
    for (const RecordedRequest &request : server.requests()) {
        // A body that is no JSON object gives an empty object, and so an empty line that matches
        // no row.
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // Section 1 is the second line of the query, after the line that opens the operation. The
        // rest of the query is dropped, so the rows say nothing about the fields asked for.
        QString line = body.value("query").toString().section(u'\n', 1, 1).trimmed();
        // Variables are added in compact form, as in {"id":"ENG-123"}. Without them the line ends
        // at the query text, which lets a row show that none were sent.
        if (body.contains("variables"))
            line += u' '
                + QString::fromUtf8(QJsonDocument(body.value("variables").toObject()).toJson(QJsonDocument::Compact));
        lines.append(line);
    }
    return lines;
}

// What a tool answered: the whole text when nothing was sent (a refusal), else its start.
void compareAnswer(const QString &result, const QString &expected, bool anythingSent)
{
    // After a real request the rest of the answer is recorded data, so comparing its start is
    // enough. A failed check returns from this helper and not from the calling test, which goes on
    // to compare the requests too.
    if (anythingSent)
        QVERIFY2(result.startsWith(expected), qPrintable(result.left(200)));
    else
        QCOMPARE(result, expected);
}

// These three texts are compared in full, so any change to the wording or the arrows in the tools
// has to be made here as well.
const QString notionNotConfigured = QStringLiteral("Error: Notion is not configured. Settings → Tools → Notion.");
const QString airtableNotConfigured = QStringLiteral("Error: Airtable is not configured. Settings → Tools → Airtable.");
const QString linearNotConfigured = QStringLiteral("Error: Linear is not configured. Settings → Tools → Linear.");

}  // namespace

// Qt Test runs notion, airtable and linear once for each row of the function with the same name
// plus _data. Each run makes its own server, so its list of requests starts empty.
class TestConnectorTools : public QObject {
    Q_OBJECT

    void addColumns()
    {
        // Declared above the slots section, so Qt Test does not take this helper for a test. It
        // has to run before the first newRow, and each row must stream its values in this order:
        // tool, input, key, expected, requests.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("requests");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Keeps a proxy set up on the machine from standing between the tools and the local
        // server.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void notion_data()
    {
        addColumns();
        const QString noQuery = QStringLiteral("Error: missing 'query' parameter");
        const QString noPage = QStringLiteral("Error: missing 'page_id' parameter");
        const QString noDatabase = QStringLiteral("Error: missing 'database_id' parameter");
        // The type turns into a filter on "object". The body's keys are in alphabetical order, and
        // the expected text depends on that.
        QTest::newRow("search") << "notion_search"
                                << "{\"query\":\"launch\",\"type\":\"database\"}"
                                << "k"
                                << "Notion search results for \"launch\":\n\n[\n"
                                << QStringList{"POST /v1/search {\"filter\":{\"property\":\"object\",\"value\":"
                                               "\"database\"},\"page_size\":20,\"query\":\"launch\"}"};
        // A type that is no string is ignored rather than refused, so no filter is sent. A query
        // of one space counts as present and goes out untrimmed.
        QTest::newRow("search, type not a text") << "notion_search"
                                                 << "{\"query\":\" \",\"type\":1}"
                                                 << "k"
                                                 << "Notion search results for \" \":\n\n[\n"
                                                 << QStringList{"POST /v1/search {\"page_size\":20,\"query\":\" \"}"};
        QTest::newRow("search, no query") << "notion_search"
                                          << "{\"type\":\"page\"}"
                                          << "k" << noQuery << QStringList();
        QTest::newRow("search, query not a text") << "notion_search"
                                                  << "{\"query\":[\"a\"]}"
                                                  << "k" << noQuery << QStringList();
        // Valid JSON that is not an object is treated like an object without members, so the error
        // is the one for a missing query.
        QTest::newRow("search, not an object") << "notion_search"
                                               << "\"launch\""
                                               << "k" << noQuery << QStringList();
        // The id is taken from the end of a page link. The tool sends two requests, listed here in
        // sorted order because the test sorts what it recorded.
        QTest::newRow("page") << "notion_get_page"
                              << "{\"page_id\":\"https://www.notion.so/Launch-plan-" + pageId + "\"}"
                              << "k"
                              << "Notion page " + pageId + ":\n\n## Properties\n{\n"
                              << QStringList{"GET /v1/blocks/" + pageId + "/children?page_size=100",
                                             "GET /v1/pages/" + pageId};
        QTest::newRow("page, empty id") << "notion_get_page"
                                        << "{\"page_id\":\"\"}"
                                        << "k" << noPage << QStringList();
        // A filter is accepted as a string that holds JSON; it is parsed and sent as an object,
        // not as quoted text.
        QTest::newRow("database, filter as a text")
            << "notion_query_database"
            << "{\"database_id\":\"" + pageId + "\",\"filter\":\"{\\\"property\\\":\\\"Stage\\\"}\"}"
            << "k"
            << "Notion database " + pageId + " results:\n\n[\n"
            << QStringList{"POST /v1/databases/" + pageId
                           + "/query {\"filter\":{\"property\":\"Stage\"},\"page_size\":20}"};
        // The same filter given as a real object is left out of the request, and the query still
        // runs with its page size alone.
        QTest::newRow("database, filter as an object")
            << "notion_query_database"
            << "{\"database_id\":\"" + pageId + "\",\"filter\":{\"property\":\"Stage\"}}"
            << "k"
            << "Notion database " + pageId + " results:\n\n[\n"
            << QStringList{"POST /v1/databases/" + pageId + "/query {\"page_size\":20}"};
        QTest::newRow("database, no id") << "notion_query_database"
                                         << "{\"filter\":\"[]\"}"
                                         << "k" << noDatabase << QStringList();
        // The input is complete, so the refusal comes from the empty key.
        QTest::newRow("no key") << "notion_search"
                                << "{\"query\":\"launch\"}"
                                << "" << notionNotConfigured << QStringList();
    }
    void notion()
    {
        QFETCH(QString, tool);
        QFETCH(QString, input);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(QStringList, requests);
        FakeHttpServer server;
        // Replies are chosen by path and not queued, because the page tool makes two requests and
        // each must get its own file whatever the order.
        server.setResponder([](const RecordedRequest &request) {
            const QString path = request.path();
            return recorded(path.startsWith("/v1/pages/")        ? "notion/page.json"
                                : path.startsWith("/v1/blocks/") ? "notion/blocks.json"
                                : path == "/v1/search"           ? "notion/search.json"
                                                                 : "notion/database-query.json");
        });
        const NotionConnector connector{server.baseUrl(), {.tools = 5s, .quick = 5s}};
        // waitFor runs an event loop until the coroutine ends, so network traffic goes on while
        // this test waits.
        compareAnswer(QCoro::waitFor(notionTools.value(tool)(input, key, connector)), expected, !requests.isEmpty());
        QStringList lines = sent(server);
        // Makes the comparison independent of the order of arrival. A row with several requests
        // must list them sorted.
        lines.sort();
        QCOMPARE(lines, requests);
    }

    void airtable_data()
    {
        addColumns();
        const QString noBase = QStringLiteral("Error: missing 'base_id' parameter");
        const QString noTable = QStringLiteral("Error: missing 'base_id' or 'table' parameter");
        const QString noRecord = QStringLiteral("Error: missing 'base_id', 'table', or 'record_id' parameter");
        QTest::newRow("tables") << "airtable_list_tables"
                                << "{\"base_id\":\"" + base + "\"}"
                                << "k"
                                << "Tables in base " + base + ":\n\n[\n"
                                << QStringList{"GET /v0/meta/bases/" + base + "/tables"};
        QTest::newRow("tables, base not a text") << "airtable_list_tables"
                                                 << "{\"base_id\":7}"
                                                 << "k" << noBase << QStringList();
        // The limit may be a number in a string. The fields text is split at the comma and
        // trimmed, so "Name, Owner" gives two fields[] items, and the plus sign in the formula
        // becomes %2B so that it is not read as a space.
        QTest::newRow("records, every argument")
            << "airtable_list_records"
            << "{\"base_id\":\"" + base
                + "\",\"table\":\"Accounts\",\"formula\":\"{Total}+1>2\",\"fields\":\"Name, "
                  "Owner\",\"limit\":\"50\"}"
            << "k"
            << "Records of Accounts in base " + base + ":\n\n[\n"
            << QStringList{"GET /v0/" + base
                           + "/Accounts?maxRecords=50&filterByFormula=%7BTotal%7D%2B1%3E2&fields%5B%5D=Name&fields%5B%"
                             "5D=Owner"};
        // A limit of 0 is raised to 1. Fields given as a JSON list are ignored, so the request
        // names none.
        QTest::newRow("records, limit 0 and fields as a list")
            << "airtable_list_records"
            << "{\"base_id\":\"" + base + "\",\"table\":\"Accounts\",\"fields\":[\"Name\"],\"limit\":0}"
            << "k"
            << "Records of Accounts in base " + base + ":\n\n[\n"
            << QStringList{"GET /v0/" + base + "/Accounts?maxRecords=1"};
        QTest::newRow("records, no table") << "airtable_list_records"
                                           << "{\"base_id\":\"" + base + "\",\"limit\":5}"
                                           << "k" << noTable << QStringList();
        // The slash in the table name must be encoded as %2F; otherwise "Orders / 2024" would
        // become two path segments and the record id would move one place along.
        QTest::newRow("record") << "airtable_get_record"
                                << "{\"base_id\":\"" + base
                + "\",\"table\":\"Orders / 2024\",\"record_id\":\"recX9a1\"}"
                                << "k"
                                << "Airtable record recX9a1:\n\n{\n"
                                << QStringList{"GET /v0/" + base + "/Orders%20%2F%202024/recX9a1"};
        QTest::newRow("record, empty id") << "airtable_get_record"
                                          << "{\"base_id\":\"b\",\"table\":\"t\",\"record_id\":\"\"}"
                                          << "k" << noRecord << QStringList();
        // Text that is no JSON at all ends in the same error as missing parameters, and nothing is
        // sent.
        QTest::newRow("record, not JSON") << "airtable_get_record"
                                          << "base_id=b"
                                          << "k" << noRecord << QStringList();
        QTest::newRow("no key") << "airtable_list_tables"
                                << "{\"base_id\":\"" + base + "\"}"
                                << "" << airtableNotConfigured << QStringList();
    }
    void airtable()
    {
        QFETCH(QString, tool);
        QFETCH(QString, input);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(QStringList, requests);
        FakeHttpServer server;
        server.setResponder([](const RecordedRequest &request) {
            const QString path = request.path();
            // A record path, /v0/base/table/record, has four slashes, while a list of records has
            // three. A table name with a decoded slash would add a fifth and pick the wrong file.
            return recorded(path.endsWith("/tables")    ? "airtable/tables.json"
                                : path.count(u'/') == 4 ? "airtable/record.json"
                                                        : "airtable/records.json");
        });
        const AirtableConnector connector{server.baseUrl(), {.tools = 5s, .quick = 5s, .tables = 5s}};
        compareAnswer(QCoro::waitFor(airtableTools.value(tool)(input, key, connector)), expected, !requests.isEmpty());
        // No sorting is needed, since no row here expects more than one request.
        QCOMPARE(sent(server), requests);
    }

    void linear_data()
    {
        addColumns();
        // The texts travel as variables and are not written into the query. The limit does not
        // show in the compared line, so this row does not check which number is sent for it.
        QTest::newRow("search, every argument")
            << "linear_search_issues"
            << "{\"query\":\"login\",\"status\":\"Todo\",\"project\":\"Auth\",\"limit\":\"200\"}"
            << "k"
            << "Linear issues:\n\n[\n"
            << QStringList{"issues(filter: {   or: [ {\"project\":\"Auth\",\"status\":\"Todo\",\"text\":\"login\"}"};
        // Unlike the other searches, this one needs no parameter: unreadable input leads to an
        // unfiltered list of the first 20 issues.
        QTest::newRow("search, not JSON") << "linear_search_issues"
                                          << "login"
                                          << "k"
                                          << "Linear issues:\n\n[\n"
                                          << QStringList{"issues(first: 20) {"};
        // A number or null in place of a text is dropped, while a limit given as a number is used.
        QTest::newRow("search, values not texts") << "linear_search_issues"
                                                  << "{\"query\":1,\"status\":null,\"limit\":3}"
                                                  << "k"
                                                  << "Linear issues:\n\n[\n"
                                                  << QStringList{"issues(first: 3) {"};
        // The identifier is cut out of an issue link: the segment after /issue/ is kept and the
        // title behind it is not.
        QTest::newRow("issue") << "linear_get_issue"
                               << "{\"identifier\":\"https://linear.app/harbour/issue/ENG-123/fix-login\"}"
                               << "k"
                               << "Linear issue ENG-123:\n\n{\n"
                               << QStringList{"issue: issueByIdentifier(id: $id) { {\"id\":\"ENG-123\"}"};
        // The parameter has to be called "identifier"; a correct value under "id" does not count.
        QTest::newRow("issue, no identifier") << "linear_get_issue"
                                              << "{\"id\":\"ENG-123\"}"
                                              << "k"
                                              << "Error: missing 'identifier' parameter" << QStringList();
        QTest::newRow("projects of a team") << "linear_list_projects"
                                            << "{\"team\":\"ENG\"}"
                                            << "k"
                                            << "Linear projects:\n\n[\n"
                                            << QStringList{"projects(filter: { accessibleTeams: { some: { key: { eq: "
                                                           "$team } } } }, first: 50) { {\"team\":\"ENG\"}"};
        // A list in place of the team text does not cause a refusal: the filter falls away and
        // projects of all teams are asked for.
        QTest::newRow("projects, team not a text") << "linear_list_projects"
                                                   << "{\"team\":[\"ENG\"]}"
                                                   << "k"
                                                   << "Linear projects:\n\n[\n"
                                                   << QStringList{"projects(first: 50) {"};
        QTest::newRow("no key") << "linear_list_projects"
                                << "{}"
                                << "" << linearNotConfigured << QStringList();
    }
    void linear()
    {
        QFETCH(QString, tool);
        QFETCH(QString, input);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(QStringList, requests);
        FakeHttpServer server;
        // The reply is picked by the text of the query. Anything that names neither
        // issueByIdentifier nor projects gets the issues file.
        server.setResponder([](const RecordedRequest &request) {
            const QString query = QJsonDocument::fromJson(request.body).object().value("query").toString();
            return recorded(query.contains("issueByIdentifier") ? "linear/issue.json"
                                : query.contains("projects")    ? "linear/projects.json"
                                                                : "linear/issues.json");
        });
        const LinearConnector connector{server.baseUrl(), {.tools = 5s, .quick = 5s}};
        compareAnswer(QCoro::waitFor(linearTools.value(tool)(input, key, connector)), expected, !requests.isEmpty());
        QCOMPARE(sentQueries(server), requests);
    }

    // A connector's text that its own cuts leave long, such as a page's error reply, is cut by
    // the tool cap.
    void longTextsAreCapped()
    {
        FakeHttpServer server;
        // The same long 404 goes to every request of the page tool, whichever part of the page it
        // asks for.
        server.setResponder([](const RecordedRequest &) {
            return FakeResponse::reply(404, "{\"message\":\"" + QByteArray(40000, 'x') + "\"}");
        });
        const NotionConnector connector{server.baseUrl(), {.tools = 5s, .quick = 5s}};
        const QString result = QCoro::waitFor(notionGetPageTool("{\"page_id\":\"p\"}", "k", connector));
        // An error reply does not make the tool fail: its body stands under the heading where the
        // page's properties would be.
        QVERIFY2(result.startsWith(QStringLiteral("Notion page p:\n\n## Properties\n{\"message\":\"xxx")),
                 qPrintable(result.left(60)));
        // The end of the answer has to be the note about the cut. The number in front of it is not
        // checked.
        QVERIFY(result.endsWith(QStringLiteral(" chars elided. Re-run with narrower params if you need more.)")));
    }
};

// Starts a core application without a GUI, which is enough for the event loop that networking
// needs. The .moc file is included below because the class with Q_OBJECT is defined in this source
// file.
QTEST_GUILESS_MAIN(TestConnectorTools)
#include "tst_connectortools.moc"
