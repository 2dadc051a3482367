/*
 * Runs the Frappe list, get, update and tag tools against a local fake HTTP server and checks both
 * the text they return and the requests they send. A test queues the server's replies first, calls
 * a tool with its arguments as JSON text, blocks in wait() until the coroutine ends, and then
 * looks at what the server recorded. Failures come back as text as well, so a refusal is told from
 * a rejected request by the number of requests. Tickets get special treatment throughout: reading
 * one adds its e-mail thread, and updating one leaves its status out.
 */
#include "fakehttpserver.h"
#include "frappetools.h"
#include "testdata.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString ticketPath = QStringLiteral("/api/resource/Issue/ISS-0042");
const QString threadPath = QStringLiteral("/api/resource/Communication");

// The client holds the server's address, so the server has to stay alive until the call made with
// this client has finished.
FrappeClient clientAt(const FakeHttpServer &server)
{
    return FrappeClient{
        server.baseUrl(), QStringLiteral("key-1"), QStringLiteral("secret-1"), {.tools = 5s, .quick = 5s}};
}

// Replies with status 200 and a file from the frappe test data; rows that need a failure build
// their reply themselves.
FakeResponse recorded(const QString &file)
{
    return FakeResponse::reply(200, TestData::read(QStringLiteral("frappe/") + file));
}

// Keeps an event loop running until the task is done, so network replies can arrive while the test
// function waits.
QString wait(QCoro::Task<QString> task)
{
    return QCoro::waitFor(std::move(task));
}

// Gives method and path in the order of arrival. The query is left out; tests that care about it
// read decodedQuery().
QStringList paths(const FakeHttpServer &server)
{
    QStringList list;
    for (const RecordedRequest &request : server.requests())
        list.append(QString::fromUtf8(request.method) + u' ' + request.path());
    return list;
}

// Just the opening of the answer, up to its first field, for rows that compare the start and the
// end of a result.
const QString record = QStringLiteral("Issue \"ISS-0042\":\n\n{\n    \"creation\": \"2024-03-05 09:41:12.402113\",");
// Begins with a line feed because it is appended to the line that reports the fields that were
// changed.
const QString statusNote = QStringLiteral(
    "\nNote: the requested status change was NOT applied — only a human can change a ticket's status.");

}  // namespace

// Lets a whole server reply be a column in the test tables.
Q_DECLARE_METATYPE(FakeResponse)

class TestFrappeTools : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Sends requests straight to the fake server, with no application proxy in between.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    // Arguments the tools refuse before anything is sent.
    void missingArguments_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const QString noDoctype = QStringLiteral("Error: missing 'doctype' parameter");
        const QString noName = QStringLiteral("Error: missing 'doctype' or 'name' parameter");
        const QString noTag = QStringLiteral("Error: missing 'doctype', 'name', or 'tag' parameter");
        const QString noFields
            = QStringLiteral("Error: 'fields' must be a non-empty JSON object, e.g. {\"priority\":\"High\"}");
        QTest::newRow("list, no doctype") << "list"
                                          << "{\"limit\":5}" << noDoctype;
        // Valid JSON that is not an object is treated as having no parameters, so it gets the
        // message for a missing DocType.
        QTest::newRow("list, not an object") << "list"
                                             << "[\"Issue\"]" << noDoctype;
        QTest::newRow("get, empty name") << "get"
                                         << "{\"doctype\":\"Issue\",\"name\":\"\"}" << noName;
        // The number 42 is not turned into text; a name of another type counts as missing.
        QTest::newRow("get, name not a text") << "get"
                                              << "{\"doctype\":\"Issue\",\"name\":42}" << noName;
        QTest::newRow("update, no name") << "update"
                                         << "{\"doctype\":\"Issue\",\"fields\":{\"a\":1}}" << noName;
        QTest::newRow("update, no fields") << "update"
                                           << "{\"doctype\":\"Issue\",\"name\":\"ISS-0042\"}" << noFields;
        // The fields may also come as a text holding JSON. This one parses, but to an empty
        // object, and an update without fields is refused.
        QTest::newRow("update, empty fields")
            << "update"
            << "{\"doctype\":\"Issue\",\"name\":\"ISS-0042\",\"fields\":\"{}\"}" << noFields;
        QTest::newRow("update, fields a list")
            << "update"
            << "{\"doctype\":\"Issue\",\"name\":\"ISS-0042\",\"fields\":[[\"a\",1]]}" << noFields;
        // The text is valid JSON, yet what it holds has to be an object, just as when the fields
        // are given directly.
        QTest::newRow("update, fields a text holding a list")
            << "update"
            << "{\"doctype\":\"Issue\",\"name\":\"ISS-0042\",\"fields\":\"[1]\"}" << noFields;
        QTest::newRow("tag, empty tag") << "add"
                                        << "{\"doctype\":\"Issue\",\"name\":\"ISS-0042\",\"tag\":\"\"}" << noTag;
        QTest::newRow("untag, no tag") << "remove"
                                       << "{\"doctype\":\"Issue\",\"name\":\"ISS-0042\"}" << noTag;
        // A ticket whose only change is its status.
        QTest::newRow("status only")
            << "update"
            << "{\"doctype\":\"HD Ticket\",\"name\":\"7\",\"fields\":\"{\\\"status\\\":\\\"Closed\\\"}\"}"
            << "Not allowed: changing a ticket's status is reserved for a human — change it in Frappe directly. No "
               "changes were made.";
        // A ticket is recognised whatever the case of its DocType or the blanks around it, so
        // "Issue " and " hd ticket" are refused like the plain names. The DocType goes into the
        // row name to keep the rows apart.
        for (const char *doctype : {"issue", "ISSUE", "Issue ", " hd ticket", "HD ticket"})
            QTest::addRow("status only, DocType \"%s\"", doctype)
                << "update"
                << QStringLiteral("{\"doctype\":\"%1\",\"name\":\"7\",\"fields\":{\"status\":\"Closed\"}}").arg(doctype)
                << "Not allowed: changing a ticket's status is reserved for a human — change it in Frappe directly. "
                   "No changes were made.";
    }
    void missingArguments()
    {
        QFETCH(QString, tool);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        FakeHttpServer server;
        const FrappeClient client = clientAt(server);
        QString result;
        // The tool column picks the function. The rows named "add" and "remove" both reach the
        // last branch, where the comparison sets the flag for removal.
        if (tool == u"list")
            result = wait(frappeListTool(input, client));
        else if (tool == u"get")
            result = wait(frappeGetTool(input, client));
        else if (tool == u"update")
            result = wait(frappeUpdateTool(input, client));
        else
            result = wait(frappeTagTool(input, tool == u"remove", client));
        QCOMPARE(result, expected);
        // No reply was queued either; the count of zero shows that the refusal came before any
        // request was made.
        QCOMPARE(server.requests().size(), 0);
    }

    void listPassesItsArgumentsOn()
    {
        FakeHttpServer server;
        server.enqueue(recorded(QStringLiteral("issues.json")));
        const QString result = wait(frappeListTool(
            QStringLiteral("{\"doctype\":\"Issue\",\"filters\":[[\"status\",\"=\",\"Open\"]],\"limit\":\"50\"}"),
            clientAt(server)));
        QVERIFY2(result.startsWith(QStringLiteral("Records of Issue:\n\n[\n")), qPrintable(result));
        // The limit is accepted as a text, the filters go out as compact JSON, and the fields
        // default to ["*"] because the input names none. Comparing lists also fixes the order of
        // the query items.
        QCOMPARE(server.requests().first().decodedQuery(),
                 (QList<std::pair<QString, QString>>{{"limit_page_length", "50"},
                                                     {"filters", "[[\"status\",\"=\",\"Open\"]]"},
                                                     {"fields", "[\"*\"]"}}));
    }

    // What the site sends unparsed reaches the model whole up to the tool cap.
    void readsAreCapped()
    {
        FakeHttpServer server;
        // The body is plain text and longer than the cap, so the result has to keep its start and
        // end with the note on what was cut. The exact cap is left open here.
        server.enqueue(FakeResponse::reply(200, QByteArray(40000, 'x'), "text/plain"));
        const QString result
            = wait(frappeGetTool(QStringLiteral("{\"doctype\":\"Note\",\"name\":\"n\"}"), clientAt(server)));
        QVERIFY2(result.startsWith(QStringLiteral("Note \"n\":\n\nxxx")), qPrintable(result.left(40)));
        QVERIFY(result.endsWith(QStringLiteral(" chars elided. Re-run with narrower params if you need more.)")));
    }

    // A ticket comes with its e-mail thread, oldest first; other records and an empty thread do not.
    void getWithTheThread_data()
    {
        QTest::addColumn<QString>("doctype");
        QTest::addColumn<FakeResponse>("document");
        QTest::addColumn<FakeResponse>("thread");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("requests");
        // Times are cut to the minute, and replies from the own side are marked "Us" with no
        // address. The last entry shows the form of a line with neither a time nor an address.
        const QString lines = QStringLiteral("\n\nEmail thread (oldest first):\n"
                                             "[2024-03-05 09:41] Customer <ana@harbour.example>: Hello,\n"
                                             "the PDF of invoice ACC-SINV-2024-00017 is empty. Thanks & regards,\nAna\n"
                                             "[2024-03-05 11:15] Us: Hi Ana,\n we are looking into it 'today'.\n"
                                             "Customer <>: Any news?");
        // The record is requested before the thread, and the comparison of paths depends on that
        // order.
        const QStringList both{QStringLiteral("GET /api/resource/Issue/ISS-0042"),
                               QStringLiteral("GET /api/resource/Communication")};
        QTest::newRow("ticket") << "Issue" << recorded(QStringLiteral("issue.json"))
                                << recorded(QStringLiteral("communications.json")) << record
                                << "\"subject\": \"Invoice PDF is empty\"\n}" + lines << both;
        // An empty thread adds no heading, so the answer ends with the closing brace of the
        // record.
        QTest::newRow("no messages") << "Issue" << recorded(QStringLiteral("issue.json"))
                                     << FakeResponse::reply(200, "{\"data\":[]}") << record
                                     << "\"subject\": \"Invoice PDF is empty\"\n}" << both;
        // A refused thread is dropped without a word: the record alone is the answer, and the 403
        // does not show up in it.
        QTest::newRow("thread unreadable")
            << "Issue" << recorded(QStringLiteral("issue.json")) << FakeResponse::reply(403, "{}") << record
            << "\"subject\": \"Invoice PDF is empty\"\n}" << both;
        // The record failed, yet the thread still tells what the customer wrote.
        QTest::newRow("record missing") << "Issue" << FakeResponse::reply(404, "{}")
                                        << recorded(QStringLiteral("communications.json"))
                                        << "Error: not found (HTTP 404). {}" << lines << both;
        // The reply holds the same ticket data, but the requested DocType decides, so no thread is
        // fetched. The default FakeResponse fills the column and is not asked for.
        QTest::newRow("not a ticket") << "Customer" << recorded(QStringLiteral("issue.json")) << FakeResponse()
                                      << "Customer \"ISS-0042\":\n\n{"
                                      << "}" << QStringList{QStringLiteral("GET /api/resource/Customer/ISS-0042")};
        // Fetching the thread depends on the exact DocType name, unlike the status rule in
        // update(), which also applies to "issue".
        QTest::newRow("ticket name in lower case")
            << "issue" << recorded(QStringLiteral("issue.json")) << FakeResponse() << "issue \"ISS-0042\":\n\n{"
            << "}" << QStringList{QStringLiteral("GET /api/resource/issue/ISS-0042")};
    }
    void getWithTheThread()
    {
        QFETCH(QString, doctype);
        QFETCH(FakeResponse, document);
        QFETCH(FakeResponse, thread);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, requests);
        FakeHttpServer server;
        // Both replies are queued by path, so each request gets its own whatever the order; the
        // order itself is checked through paths().
        server.enqueue(QStringLiteral("/api/resource/") + doctype + QStringLiteral("/ISS-0042"), document);
        server.enqueue(threadPath, thread);
        const QJsonObject input{{"doctype", doctype}, {"name", "ISS-0042"}};
        const QString result = wait(frappeGetTool(QString::fromUtf8(QJsonDocument(input).toJson()), clientAt(server)));
        // Comparing the start and the end leaves the recorded fields in between out of the test.
        QVERIFY2(result.startsWith(start), qPrintable(result));
        QVERIFY2(result.endsWith(end), qPrintable(result));
        QCOMPARE(paths(server), requests);
        // Two requests mean that the thread was fetched. The item is found by position, so the
        // order of the thread's query is tested too.
        if (requests.size() == 2)
            QCOMPARE(server.requests().at(1).decodedQuery().at(3).second, QStringLiteral("25"));
    }

    // A ticket's status is never sent; the other fields are, with a note that the status stayed.
    void update_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QJsonObject>("sent");
        QTest::addColumn<QString>("expected");
        const FakeResponse stored = recorded(QStringLiteral("updated-issue.json"));
        const QString updated = QStringLiteral("Updated Issue ISS-0042: priority → High");
        QTest::newRow("fields as an object")
            << "{\"doctype\":\"Issue\",\"name\":\"ISS-0042\",\"fields\":{\"priority\":\"High\"}}" << stored
            << QJsonObject{{"priority", "High"}} << updated;
        // Fields given as a text have to lead to the same request and the same answer as fields
        // given as an object.
        QTest::newRow("fields as a text")
            << "{\"doctype\":\"Issue\",\"name\":\"ISS-0042\",\"fields\":\"{\\\"priority\\\":\\\"High\\\"}\"}" << stored
            << QJsonObject{{"priority", "High"}} << updated;
        // Status and priority go in, {"priority":"High"} goes out, and the note tells the caller
        // that the status was left alone.
        QTest::newRow("a ticket's status dropped")
            << "{\"doctype\":\"Issue\",\"name\":\"ISS-0042\",\"fields\":{\"status\":\"Closed\",\"priority\":\"High\"}}"
            << stored << QJsonObject{{"priority", "High"}} << updated + statusNote;
        // Nothing was changed at all, so the error stands alone without the note about the status.
        QTest::newRow("dropped, and the update fails")
            << "{\"doctype\":\"Issue\",\"name\":\"ISS-0042\",\"fields\":{\"status\":\"Closed\",\"priority\":\"High\"}}"
            << FakeResponse::reply(403, "{}") << QJsonObject{{"priority", "High"}}
            << "Error: Frappe rejected the update (HTTP 403). Bot user needs `write` on Issue.";
        // The rule covers tickets and not the field name: the status of a Customer is sent like
        // any other field.
        QTest::newRow("another DocType's status")
            << "{\"doctype\":\"Customer\",\"name\":\"ISS-0042\",\"fields\":{\"status\":\"Active\"}}"
            << FakeResponse::reply(200, "{\"data\":{\"status\":\"Active\"}}") << QJsonObject{{"status", "Active"}}
            << "Updated Customer ISS-0042: status → Active";
        // Frappe finds the DocType whatever the case and blanks around it.
        QTest::newRow("a ticket's status dropped, DocType in lower case")
            << "{\"doctype\":\"issue\",\"name\":\"ISS-0042\",\"fields\":{\"status\":\"Closed\",\"priority\":\"High\"}}"
            << stored << QJsonObject{{"priority", "High"}}
            << QStringLiteral("Updated issue ISS-0042: priority → High") + statusNote;
    }
    void update()
    {
        QFETCH(QString, input);
        QFETCH(FakeResponse, response);
        QFETCH(QJsonObject, sent);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(response);
        QCOMPARE(wait(frappeUpdateTool(input, clientAt(server))), expected);
        // An update is a single request, with no read of the record before or after it.
        QCOMPARE(server.requests().size(), 1);
        // Compares parsed objects, so spacing and the order of keys in the body do not matter, but
        // a status sent along would fail the row.
        QCOMPARE(QJsonDocument::fromJson(server.requests().first().body).object(), sent);
    }

    void tags_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("add") << false << FakeResponse::reply(200, "{\"message\":null}")
                             << "/api/method/frappe.desk.doctype.tag.tag.add_tag"
                             << "Tagged Issue ISS-0042: urgent";
        QTest::newRow("remove") << true << FakeResponse::reply(200, "{\"message\":null}")
                                << "/api/method/frappe.desk.doctype.tag.tag.remove_tag"
                                << "Untagged Issue ISS-0042: urgent";
        // A rejection names the permission on tags, where update() names the write permission on
        // the DocType.
        QTest::newRow("refused")
            << false << FakeResponse::reply(401, "{}") << "/api/method/frappe.desk.doctype.tag.tag.add_tag"
            << "Error: Frappe rejected the request (HTTP 401). Bot user needs Tag write permission.";
    }
    void tags()
    {
        QFETCH(bool, remove);
        QFETCH(FakeResponse, response);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(response);
        // The tag is given with blanks around it and reported without them: " urgent " becomes
        // "urgent".
        QCOMPARE(
            wait(frappeTagTool(QStringLiteral("{\"doctype\":\"Issue\",\"name\":\"ISS-0042\",\"tag\":\" urgent \"}"),
                               remove, clientAt(server))),
            expected);
        // Removing a tag is a POST as well; the two actions differ in the method named at the end
        // of the path.
        QCOMPARE(paths(server), QStringList{QStringLiteral("POST ") + path});
    }

    void withoutSettings()
    {
        // A default client has neither an address nor keys, and no server is started for this
        // test.
        const FrappeClient unset;
        const QString notConfigured = QStringLiteral("Frappe is not configured. Settings → Tools → ERP — Frappe.");
        // Holds what all four tools need, so the checks on arguments pass and the missing settings
        // are the one reason left to fail.
        const QString input = QStringLiteral(
            "{\"doctype\":\"Issue\",\"name\":\"ISS-0042\",\"tag\":\"t\",\"fields\":{\"priority\":\"High\"}}");
        QCOMPARE(wait(frappeListTool(input, unset)), QStringLiteral("Error: ") + notConfigured);
        QCOMPARE(wait(frappeGetTool(input, unset)), QStringLiteral("Error: ") + notConfigured);
        QCOMPARE(wait(frappeUpdateTool(input, unset)), QStringLiteral("Error: ") + notConfigured);
        QCOMPARE(wait(frappeTagTool(input, false, unset)), QStringLiteral("Error: ") + notConfigured);
    }
};

QTEST_GUILESS_MAIN(TestFrappeTools)
#include "tst_frappetools.moc"
