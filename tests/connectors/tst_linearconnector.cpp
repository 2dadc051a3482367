/*
 * Checks a connector that asks Linear's GraphQL service for issues, projects, a connection test
 * and a workspace digest, and turns the replies into text. Tests that need a service start a local
 * HTTP server, give it a canned reply, let the connector call it, then compare the returned text
 * or the recorded request. The reply has to be in place before the call, because the call blocks
 * until the connector has its answer. Functions ending in _data fill the tables that Qt Test feeds
 * row by row to the function of the same name. One helper reduces the result of each operation to
 * a string, so a single table can mix operations.
 */
#include "connectorreplies.h"
#include "linearconnector.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

using Text = std::optional<QString>;

// Any text that an HTTP header can carry would do here; the request test compares it with the
// Authorization header as it arrived.
const QString key = QStringLiteral("lin_api_K3p9Qa1");

// Tail shared by the expected issue queries. It is compared character for character, so blanks and
// line breaks count, and its last brace closes the operation that the test's own text opened.
const QString issueFields = QStringLiteral(
    " {\n    nodes {\n      identifier\n      title\n      description\n      priority\n      state { name type }\n"
    "      assignee { name email }\n      project { name }\n      team { key name }\n      url\n      createdAt\n"
    "      updatedAt\n    }\n  }\n}");
// Tail of the expected project queries. It starts with a blank and a brace because the text before
// it ends right after the arguments, as in "projects(first: 50)".
const QString projectFields = QStringLiteral(
    " {\n    nodes {\n      id\n      name\n      state\n      progress\n      targetDate\n      startDate\n"
    "      lead { name }\n      teams { nodes { key name } }\n      url\n    }\n  }\n}");

// Both limits are wide for a server on the same machine; a test of a time-out lowers the one it
// needs after building the connector.
LinearConnector connectorAt(const QString &root)
{
    return LinearConnector{root, {.tools = 5s, .quick = 5s}};
}

LinearConnector connectorAt(const FakeHttpServer &server)
{
    return connectorAt(server.baseUrl());
}

// The status can be set apart from the file, so that a good recorded body can arrive with a
// failure status, as in the digest's 401 row.
FakeResponse linear(const QString &file, int status = 200)
{
    return recorded(QStringLiteral("linear/") + file, status);
}

// Text that is not a JSON object gives an empty object, so a malformed request ends in a failed
// comparison and not in a crash.
QJsonObject body(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

enum class Operation { search, issue, projects, test, digest };

// The parameters are taken by value because a coroutine's frame keeps its own copies of them;
// references could dangle if the caller's objects went away while the coroutine was suspended.
QCoro::Task<QString> outcome(LinearConnector connector, Operation operation, QString apiKey)
{
    switch (operation) {
    case Operation::search:
        // The limit of 20 comes back as "first: 20" in the expected search query, and "login" must
        // not appear in that query text at all.
        co_return co_await connector.searchIssues(QStringLiteral("login"), std::nullopt, std::nullopt, 20, apiKey);
    case Operation::issue:
        co_return co_await connector.getIssue(QStringLiteral("ENG-123"), apiKey);
    case Operation::projects:
        co_return co_await connector.listProjects(std::nullopt, apiKey);
    case Operation::test:
        co_return described(co_await connector.testConnection(apiKey));
    case Operation::digest:
        // The digest is optional. The word "none" stands for an absent one, so a table row can
        // expect absence as plain text.
        co_return (co_await connector.fetchSchemaDigest(apiKey)).value_or(QStringLiteral("none"));
    }
    // The switch returns for each named operation. This line covers a value outside the
    // enumeration, since running off the end of a coroutine that owes a value is undefined.
    co_return QString();
}

// waitFor runs a nested event loop until the task ends, so network events are still handled while
// the test itself stands still.
QString run(const LinearConnector &connector, Operation operation, const QString &apiKey = key)
{
    return QCoro::waitFor(outcome(connector, operation, apiKey));
}

}  // namespace

// The macro specializes a Qt template and so has to stand outside the unnamed namespace, and
// before the first column that uses the type.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(FakeResponse)

class TestLinearConnector : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot once before the other tests. Without it a proxy set on the machine
    // could catch the requests meant for the local server.
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    // One endpoint for all: a POST of the query with the bare key; only the reads for the model
    // name the agent.
    void requestsOfEachOperation_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("namesTheAgent");
        // Text and limit come from the helper's fixed call. The search word shows up only as
        // $text, used twice, so one variable matches either the title or the description.
        QTest::newRow("search") << Operation::search
                                << "query($text: String!) {\n  issues(filter: {   or: [\n"
                                   "    { title: { containsIgnoreCase: $text } },\n"
                                   "    { description: { containsIgnoreCase: $text } }\n  ] }, first: 20)"
                + issueFields << true;
        QTest::newRow("projects") << Operation::projects << "query {\n  projects(first: 50)" + projectFields << true;
        QTest::newRow("test") << Operation::test << "{ viewer { name email } }" << false;
        // The runs of blanks before the braces are part of the expected text; tidying them here
        // alone would make the comparison fail.
        QTest::newRow("digest") << Operation::digest
                                << "query {\n  teams(first: 25)             { nodes { key name } }\n"
                                   "  workflowStates(first: 50)    { nodes { name type } }\n}"
                                << false;
    }
    void requestsOfEachOperation()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, query);
        QFETCH(bool, namesTheAgent);
        FakeHttpServer server;
        // An empty data object is enough, because this test looks at the request and drops the
        // returned text.
        server.enqueue(FakeResponse::reply(200, "{\"data\":{}}"));
        // The root gets a trailing slash on purpose: the target must still be "/graphql", not
        // "//graphql".
        run(connectorAt(server.baseUrl() + u'/'), operation);
        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest &request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/graphql"));
        QCOMPARE(request.header("Authorization"), key.toUtf8());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        // Comparing two booleans checks both directions: the agent must be named where the row
        // says so and must not be named elsewhere.
        QCOMPARE(request.header("User-Agent") == "Velnora/1.0", namesTheAgent);
        QCOMPARE(body(request).value("query").toString(), query);
    }

    // Without a key nothing is sent; so too without an API root to send it to.
    void refusals_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("expected");
        // No server is started for this table. A search, issue, project or test call that did go
        // out would end in a transport error, not in the text its row expects.
        const QString site = QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::closedPort());
        const QString notConfigured = QStringLiteral("Error: Linear is not configured. Settings → Tools → Linear.");
        QTest::newRow("no key, search") << site << "" << Operation::search << notConfigured;
        QTest::newRow("no key, issue") << site << "" << Operation::issue << notConfigured;
        QTest::newRow("no key, projects") << site << "" << Operation::projects << notConfigured;
        // The connection test has its own wording for a missing key, and the digest gives none at
        // all, while the reads for the model share one message.
        QTest::newRow("no key, test") << site << "" << Operation::test << "failure: Paste your personal API key.";
        QTest::newRow("no key, digest") << site << "" << Operation::digest << "none";
        // A key no header can carry is never sent.
        const QString refused = QStringLiteral("The Linear API key holds a line break or another character that a "
                                               "request cannot carry; nothing was sent.");
        // The reason for the refusal is the same text in both rows; only the prefix differs
        // between a read and the connection test.
        QTest::newRow("line break, issue")
            << site << "lin\r\nX: 1" << Operation::issue << "Error querying Linear: " + refused;
        QTest::newRow("control character, test") << site << "lin\x01" << Operation::test << "failure: " + refused;
        // Three roots that cannot serve: an empty one, one without a scheme, and one that already
        // carries a query. Each is run through a read, the connection test and the digest.
        for (const char *root : {"", "api.linear.example", "https://api.linear.example?x=1"}) {
            QTest::addRow("root '%s', issue", root) << root << key << Operation::issue << "Error: invalid URL";
            QTest::addRow("root '%s', test", root) << root << key << Operation::test << "failure: Internal: bad URL.";
            QTest::addRow("root '%s', digest", root) << root << key << Operation::digest << "none";
        }
    }
    void refusals()
    {
        QFETCH(QString, root);
        QFETCH(QString, apiKey);
        QFETCH(Operation, operation);
        QFETCH(QString, expected);
        QCOMPARE(run(connectorAt(root), operation, apiKey), expected);
    }

    // The model's values travel as variables only: the query text is fixed whatever they hold.
    void searchRequest_data()
    {
        QTest::addColumn<Text>("query");
        QTest::addColumn<Text>("status");
        QTest::addColumn<Text>("project");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonObject>("variables");
        // A status or project made of blanks counts as not given, so the filter, the variable list
        // and the variables all disappear.
        QTest::newRow("nothing given") << Text() << Text(" ") << Text("\n") << qint64(20)
                                       << "query {\n  issues(first: 20)" + issueFields << QJsonObject();
        // The limit is held within 1 to 50: here 0 becomes 1, and in the next rows -5 becomes 1
        // and 75 becomes 50.
        QTest::newRow("zero") << Text() << Text() << Text() << qint64(0) << "query {\n  issues(first: 1)" + issueFields
                              << QJsonObject();
        QTest::newRow("negative") << Text() << Text() << Text() << qint64(-5)
                                  << "query {\n  issues(first: 1)" + issueFields << QJsonObject();
        QTest::newRow("too many") << Text() << Text() << Text() << qint64(75)
                                  << "query {\n  issues(first: 50)" + issueFields << QJsonObject();
        // Each value given adds one declared variable and one filter part, in the order text,
        // status, project. The blanks around the values are trimmed before they are sent.
        QTest::newRow("all three, trimmed")
            << Text(" login ") << Text("In Progress\n") << Text("\tAuth") << qint64(20)
            << "query($text: String!, $status: String!, $project: String!) {\n  issues(filter: {   or: [\n"
               "    { title: { containsIgnoreCase: $text } },\n"
               "    { description: { containsIgnoreCase: $text } }\n  ], "
               "state: { name: { eqIgnoreCase: $status } }, "
               "project: { name: { containsIgnoreCase: $project } } }, first: 20)"
                + issueFields
            << QJsonObject{{"text", "login"}, {"status", "In Progress"}, {"project", "Auth"}};
        // If this status were pasted into the query it would close the filter and open a second
        // selection. As a variable it must arrive unchanged, with JSON escaping alone protecting
        // the quote, backslash and line break.
        QTest::newRow("quote, backslash and line break stay values")
            << Text() << Text("Done\" } }) { viewer { email } } #\\\nx") << Text() << qint64(3)
            << "query($status: String!) {\n  issues(filter: { state: { name: { eqIgnoreCase: $status } } }, "
               "first: 3)"
                + issueFields
            << QJsonObject{{"status", "Done\" } }) { viewer { email } } #\\\nx"}};
    }
    void searchRequest()
    {
        QFETCH(Text, query);
        QFETCH(Text, status);
        QFETCH(Text, project);
        QFETCH(qint64, limit);
        QFETCH(QString, text);
        QFETCH(QJsonObject, variables);
        FakeHttpServer server;
        server.enqueue(linear(QStringLiteral("issues.json")));
        const QString reply = wait(connectorAt(server).searchIssues(query, status, project, limit, key));
        // Checks that the recorded reply was read as a list of objects; the exact layout is left
        // to the formatResponse table.
        QVERIFY2(reply.startsWith(QStringLiteral("Linear issues:\n\n[\n    {\n")), qPrintable(reply));
        const QJsonObject sent = body(server.requests().first());
        QCOMPARE(sent.value("query").toString(), text);
        QCOMPARE(sent.value("variables").toObject(), variables);
        // With nothing to pass, the "variables" key must be missing altogether; the comparison
        // above could not tell this from an empty object.
        QCOMPARE(sent.contains("variables"), !variables.isEmpty());
    }

    // Both calls share one server. They run one after the other, so the queued replies and the
    // recorded requests at 0 and 1 follow the order of the calls.
    void issueAndProjectRequests()
    {
        FakeHttpServer server;
        server.enqueue(linear(QStringLiteral("issue.json")));
        server.enqueue(linear(QStringLiteral("projects.json")));
        const QString issue = wait(
            connectorAt(server).getIssue(QStringLiteral(" https://linear.app/harbour/issue/ENG-123/fix-login "), key));
        QVERIFY2(issue.startsWith(QStringLiteral("Linear issue ENG-123:\n\n{\n    \"issue\": {\n")), qPrintable(issue));
        const QJsonObject issueBody = body(server.requests().at(0));
        // The alias "issue:" makes the answer come back under "issue" although the field asked for
        // is issueByIdentifier, which is why the reply above shows that key.
        QVERIFY(issueBody.value("query").toString().startsWith(
            QStringLiteral("query($id: String!) {\n  issue: issueByIdentifier(id: $id) {\n    identifier\n")));
        QVERIFY(issueBody.value("query").toString().contains(QStringLiteral("    comments(first: 20) {\n")));
        // The pasted link, blanks and all, was reduced to its identifier before it became the
        // variable.
        QCOMPARE(issueBody.value("variables").toObject(), (QJsonObject{{"id", "ENG-123"}}));

        const QString projects = wait(connectorAt(server).listProjects(QStringLiteral(" eng "), key));
        QVERIFY2(projects.startsWith(QStringLiteral("Linear projects:\n\n[\n    {\n")), qPrintable(projects));
        const QJsonObject projectsBody = body(server.requests().at(1));
        QCOMPARE(projectsBody.value("query").toString(),
                 "query($team: String!) {\n  projects(filter: { accessibleTeams: { some: { key: { eq: $team } } } }, "
                 "first: 50)"
                     + projectFields);
        // The team key is trimmed but its case is kept: " eng " is sent as "eng", and the filter
        // compares it with eq.
        QCOMPARE(projectsBody.value("variables").toObject(), (QJsonObject{{"team", "eng"}}));
    }

    // What the model reads when the service does not answer with data.
    void readOutcomes_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        // The page has 326 bytes, more than the 200 that an error message quotes: 12 of opening
        // tags and 188 of the x's remain.
        const QByteArray page = "<html><body>" + QByteArray(300, 'x') + "</body></html>";
        const QString rejected
            = QStringLiteral("Error: Linear rejected the API key. Re-check Settings → Tools → Linear.");
        QTest::newRow("401") << FakeResponse::reply(401, "{}") << rejected;
        QTest::newRow("403") << FakeResponse::reply(403, "{}") << rejected;
        QTest::newRow("500 page") << FakeResponse::reply(500, page, "text/html")
                                  << "Error: Linear HTTP 500. " + QString::fromLatin1(page.left(200));
        // GraphQL reports errors in the body of a reply with status 200, so they must be found
        // there; the messages are joined with " | ".
        QTest::newRow("GraphQL errors") << linear(QStringLiteral(
            "graphql-errors.json")) << "Error: Linear GraphQL — Entity not found: Issue | Argument Validation Error";
        QTest::newRow("time-out") << stalled() << "Error querying Linear: The request timed out.";
        QTest::newRow("too large") << oversized()
                                   << "Error: Linear's reply is larger than 5 MB. Narrow the filter or limit.";
    }
    void readOutcomes()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(response);
        LinearConnector connector = connectorAt(server);
        // Shortens the wait for the stalled row, and shows that reads go by the tools limit, since
        // the quick one stays at 5 seconds.
        connector.limits.tools = 500ms;
        QCOMPARE(run(connector, Operation::issue), expected);
    }

    void formatResponse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // The list under "nodes" is lifted out of its wrappers. The keys change from b, a to a, b
        // because QJsonObject keeps its keys sorted.
        QTest::newRow("nodes") << QByteArray("{\"data\":{\"issues\":{\"nodes\":[{\"b\":1,\"a\":2}]}}}")
                               << "T:\n\n[\n    {\n        \"a\": 2,\n        \"b\": 1\n    }\n]";
        // Where there are no nodes, the whole data object is shown, so a null issue stays visible
        // to the reader.
        QTest::newRow("issue not found") << QByteArray("{\"data\":{\"issue\":null}}")
                                         << "T:\n\n{\n    \"issue\": null\n}";
        QTest::newRow("no data") << QByteArray("{\"ok\":true}") << "T:\n\n{\n    \"ok\": true\n}";
        // An error object without a message still makes the reply an error; the joined text is
        // then empty and the line ends after the dash and its blank.
        QTest::newRow("errors without messages")
            << QByteArray("{\"errors\":[{\"code\":1}]}") << "Error: Linear GraphQL — ";
        // Entries that are not objects do not count as errors, so the data is shown as usual. An
        // empty list prints as two brackets on separate lines.
        QTest::newRow("errors not objects")
            << QByteArray("{\"errors\":[\"x\"],\"data\":{\"v\":{\"nodes\":[]}}}") << "T:\n\n[\n]";
        QTest::newRow("empty errors") << QByteArray("{\"errors\":[],\"data\":{}}") << "T:\n\n{\n}";
        // A body that cannot be parsed is passed on as text, unless its bytes are not UTF-8; the
        // byte 0xFE never occurs in UTF-8.
        QTest::newRow("not JSON") << QByteArray("upstream connect error") << "T:\n\nupstream connect error";
        QTest::newRow("not UTF-8") << QByteArray("\xfe") << "T:\n\n(unreadable)";
        // The printed array adds 7 characters before the text and 3 after it, so 11990 + 10 gives
        // exactly 12000, which must stay whole.
        const QString exact(11990, u'x');
        QTest::newRow("exactly the cut") << QJsonDocument(QJsonArray{exact}).toJson()
                                         << "T:\n\n[\n    \"" + exact + "\"\n]";
        // One more letter makes 12001 characters. The cut drops the closing bracket alone, so the
        // kept line break is followed by the one that begins the note.
        QTest::newRow("one over") << QJsonDocument(QJsonArray{exact + u'y'}).toJson()
                                  << "T:\n\n[\n    \"" + exact + "y\"\n"
                + "\n… (truncated at 12 KB — narrow the filter or limit)";
    }
    void formatResponse()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(LinearConnector::formatResponse(body, QStringLiteral("T:")), expected);
    }

    void normalizeIdentifier_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("identifier");
        QTest::newRow("issue link") << "https://linear.app/team/issue/ENG-123/fix-login"
                                    << "ENG-123";
        // The identifier in a link is recognized in capitals only. With "eng-123" the trimmed
        // address is returned as it stands, not changed to upper case.
        QTest::newRow("link without identifier") << " https://linear.app/team/issue/eng-123/x "
                                                 << "https://linear.app/team/issue/eng-123/x";
        QTest::newRow("typed in lower case") << "eng-123"
                                             << "eng-123";
        QTest::newRow("identifier, trimmed") << "\n OPS-7\t"
                                             << "OPS-7";
        // ENG-5 would fit as an identifier, but it is not taken out of an address on another
        // domain.
        QTest::newRow("other domain") << "https://example.com/ENG-5"
                                      << "https://example.com/ENG-5";
    }
    void normalizeIdentifier()
    {
        QFETCH(QString, text);
        QFETCH(QString, identifier);
        QCOMPARE(LinearConnector::normalizeIdentifier(text), identifier);
    }

    void connectionTest_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        // At 213 bytes the page is longer than the 120 quoted by the connection test, which keeps
        // 6 bytes of tag and 114 of the x's; the reads quote 200.
        const QByteArray page = "<html>" + QByteArray(200, 'x') + "</html>";
        QTest::newRow("connected") << linear(QStringLiteral("viewer.json"))
                                   << "success: Connected as Ana Costa · ana@harbour.example";
        // Name and address are shown together or not at all: with the name alone, the result is a
        // bare "Connected".
        QTest::newRow("no e-mail") << FakeResponse::reply(200, "{\"data\":{\"viewer\":{\"name\":\"Ana\"}}}")
                                   << "success: Connected";
        // A status of 200 is enough for success even if the body tells nothing about the user.
        QTest::newRow("not JSON") << FakeResponse::reply(200, "ok", "text/plain") << "success: Connected";
        QTest::newRow("GraphQL error") << FakeResponse::reply(200,
                                                              "{\"errors\":[{\"message\":\"Authentication "
                                                              "required\"}]}")
                                       << "failure: Linear: Authentication required";
        // Here the first error alone decides. It has no message, so the second one is not reported
        // and the viewer's data is used.
        QTest::newRow("first error without message")
            << FakeResponse::reply(200,
                                   "{\"errors\":[{},{\"message\":\"x\"}],\"data\":{\"viewer\":{\"name\":\"A\","
                                   "\"email\":\"a@b\"}}}")
            << "success: Connected as A · a@b";
        QTest::newRow("401") << FakeResponse::reply(401, "{}") << "failure: Key rejected (HTTP 401).";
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
        LinearConnector connector = connectorAt(server);
        // The connection test goes by the quick limit, so that is the one lowered for the stalled
        // row.
        connector.limits.quick = 500ms;
        QCOMPARE(run(connector, Operation::test), expected);
    }

    void digest_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        QTest::newRow("teams and states, each state once")
            << linear(QStringLiteral("workspace.json"))
            << "Linear workspace shape:\nTeams: ENG (Engineering), OPS (Operations)\n"
               "Workflow states: Backlog, Todo, In Progress, Done, Canceled";
        // A section without entries loses its whole line, and the state that has a type but no
        // name is passed over.
        QTest::newRow("no teams") << FakeResponse::reply(200,
                                                         "{\"data\":{\"teams\":{\"nodes\":[]},\"workflowStates\":"
                                                         "{\"nodes\":[{\"name\":\"Todo\"},{\"type\":\"x\"}]}}}")
                                  << "Linear workspace shape:\nWorkflow states: Todo";
        // Unlike the reads, the digest uses partial data despite reported errors. Team X has no
        // name and is left out, because an entry needs both key and name.
        QTest::newRow("errors are not looked at")
            << FakeResponse::reply(200,
                                   "{\"errors\":[{\"message\":\"partial\"}],\"data\":{\"teams\":{\"nodes\":"
                                   "[{\"key\":\"ENG\",\"name\":\"Eng\"},{\"key\":\"X\"}]}}}")
            << "Linear workspace shape:\nTeams: ENG (Eng)";
        // A heading with nothing under it is not returned; the digest is absent instead.
        QTest::newRow("nothing") << FakeResponse::reply(200, "{\"data\":{\"teams\":{\"nodes\":[]}}}") << "none";
        QTest::newRow("no data") << linear(QStringLiteral("graphql-errors.json")) << "none";
        // The body is the one that gives a full digest in the first row, so it must be the status
        // that makes the digest absent.
        QTest::newRow("401") << linear(QStringLiteral("workspace.json"), 401) << "none";
    }
    void digest()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(response);
        QCOMPARE(run(connectorAt(server), Operation::digest), expected);
    }

    // The key never follows a redirect to another host.
    void redirects()
    {
        FakeHttpServer server;
        FakeHttpServer elsewhere;
        // The second server would answer with usable data, so a followed redirect would show in
        // the digest as well as in the request count.
        elsewhere.setResponder([](const RecordedRequest &) { return linear(QStringLiteral("workspace.json")); });
        server.setResponder([&elsewhere](const RecordedRequest &) {
            // Status 307 asks the client to repeat the same method and body at the new place, the
            // case in which a followed redirect would resend the whole POST.
            return FakeResponse::reply(307, "").withHeader("Location", elsewhere.url("/graphql").toEncoded());
        });
        const LinearConnector connector = connectorAt(server);
        QCOMPARE(run(connector, Operation::search), "Error querying Linear: " + redirectRefused(elsewhere));
        QCOMPARE(run(connector, Operation::test), "failure: " + redirectRefused(elsewhere));
        QCOMPARE(run(connector, Operation::digest), QStringLiteral("none"));
        QCOMPARE(elsewhere.requests().size(), 0);
    }
};

// The guiless form creates a QCoreApplication, which gives the network code its event loop without
// a display. The .moc include is needed because the Q_OBJECT class is declared in this source and
// not in a header.
QTEST_GUILESS_MAIN(TestLinearConnector)
#include "tst_linearconnector.moc"
