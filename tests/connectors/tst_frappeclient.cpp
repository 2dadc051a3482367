/*
 * Tests FrappeClient against a local fake HTTP server: what each operation sends, how replies and
 * failures become the text a reader sees, and the static helpers that normalise filters and
 * fields, format replies and turn HTML into text. Most tests queue one or more replies, run a
 * coroutine of the client to its end, then compare both the answer and the recorded request. Cases
 * that apply to every operation go through the Operation enum and outcome(), which reduce the
 * different return types to one string. The time limits are fields of the client, so tests with a
 * stalled server shorten the one their operation obeys.
 */
#include "fakehttpserver.h"
#include "frappeclient.h"
#include "testdata.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

using Items = QList<std::pair<QString, QString>>;
using Thread = QList<FrappeClient::ThreadMessage>;

// Every operation of the client, run against one site with one ticket.
enum class Operation { list, get, test, thread, update, tag, digest };

// Both limits are generous at five seconds, so tests that do not concern time-outs are not cut off
// on a slow machine. Tests with a stalled reply overwrite `tools` or `quick` on the returned
// client.
FrappeClient clientAt(const QString &baseURL, const QString &secret = QStringLiteral("secret-1"))
{
    return FrappeClient{baseURL, QStringLiteral("key-1"), secret, {.tools = 5s, .quick = 5s}};
}

FrappeClient clientAt(const FakeHttpServer &server)
{
    return clientAt(server.baseUrl());
}

// Joining the flag and the message lets one comparison check both, and a failing test prints both.
QString described(const ConnectionTestResult &result)
{
    return (result.isSuccess() ? QStringLiteral("success: ") : QStringLiteral("failure: ")) + result.message;
}

QJsonObject priorityHigh()
{
    return QJsonObject{{QStringLiteral("priority"), QStringLiteral("High")}};
}

// What an operation answered, as one text.
QCoro::Task<QString> outcome(FrappeClient client, Operation operation)
{
    // `client` is taken by value, so the coroutine owns its copy for as long as it is suspended.
    // The DocType holds a blank, which makes the path encoding visible in each operation that puts
    // it into the path.
    const QString doctype = QStringLiteral("HD Ticket");
    const QString name = QStringLiteral("HD-1");
    switch (operation) {
    case Operation::list:
        co_return co_await client.list(doctype, std::nullopt, std::nullopt, 20);
    case Operation::get:
        co_return co_await client.get(doctype, name);
    case Operation::test:
        co_return described(co_await client.testConnection());
    case Operation::thread:
        // A thread has no text of its own to compare, so its length stands for it; "0 messages"
        // covers both an empty thread and a failure.
        co_return QString::number((co_await client.fetchThread(doctype, name, 25)).size())
            + QStringLiteral(" messages");
    case Operation::update:
        co_return described(co_await client.updateDocument(doctype, name, priorityHigh()));
    case Operation::tag:
        co_return described(co_await client.callTagMethod(QStringLiteral("frappe.desk.doctype.tag.tag.add_tag"),
                                                          doctype, name, QStringLiteral("urgent"),
                                                          QStringLiteral("Tagged")));
    case Operation::digest:
        // A missing digest becomes "none", so that it can share the string column of the tables.
        co_return (co_await client.fetchSchemaDigest()).value_or(QStringLiteral("none"));
    }
    // Reached by none of the listed operations, each of which returns inside the switch.
    co_return QString();
}

// waitFor() runs an event loop until the task is finished, so the test reads as blocking code
// while the network traffic goes on.
QString run(const FrappeClient &client, Operation operation)
{
    return QCoro::waitFor(outcome(client, operation));
}

// The same for a single task whose result type the test wants to keep; the task is moved in
// because it cannot be copied.
template <typename T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Wraps a recorded body from the "frappe/" test data in a reply with status 200.
FakeResponse recorded(const QString &file)
{
    return FakeResponse::reply(200, TestData::read(QStringLiteral("frappe/") + file));
}

// Sends the beginning of a JSON object and then nothing more. The client has seen status 200 and
// part of a body, so only its own time limit can end the request.
FakeResponse stalled()
{
    FakeResponse response = FakeResponse::stream({"{\"data\":"}, 0, "application/json");
    response.ending = FakeResponse::Ending::Stall;
    return response;
}

// Shared by the operations that report missing settings; each puts its own prefix in front.
const QString notConfigured = QStringLiteral("Frappe is not configured. Settings → Tools → ERP — Frappe.");

}  // namespace

// Lets the two types travel through QTest::addColumn and QFETCH, which store their values in
// QVariant.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(FakeResponse)

class TestFrappeClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Requests go to servers on this machine, so a proxy configured on the system must not
        // take them.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    // Every request carries the key pair and asks for JSON; only the two reads name the agent
    // (the others go with the network layer's own).
    void requestsOfEachOperation_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("namesTheAgent");
        // An empty value means that no Content-Type is sent, which is the case for the GET
        // requests; the two writes differ, JSON for an update and form encoding for a tag.
        QTest::addColumn<QByteArray>("contentType");
        // The blank of "HD Ticket" must appear as "%20" in the path. The tag operation has no
        // DocType in its path, as it sends it in the body.
        QTest::newRow("list") << Operation::list << QByteArray("GET") << "/api/resource/HD%20Ticket" << true
                              << QByteArray();
        QTest::newRow("get") << Operation::get << QByteArray("GET") << "/api/resource/HD%20Ticket/HD-1" << true
                             << QByteArray();
        QTest::newRow("test") << Operation::test << QByteArray("GET") << "/api/method/frappe.auth.get_logged_user"
                              << false << QByteArray();
        QTest::newRow("thread") << Operation::thread << QByteArray("GET") << "/api/resource/Communication" << false
                                << QByteArray();
        QTest::newRow("update") << Operation::update << QByteArray("PUT") << "/api/resource/HD%20Ticket/HD-1" << false
                                << QByteArray("application/json");
        QTest::newRow("tag") << Operation::tag << QByteArray("POST")
                             << "/api/method/frappe.desk.doctype.tag.tag.add_tag" << false
                             << QByteArray("application/x-www-form-urlencoded");
        QTest::newRow("digest") << Operation::digest << QByteArray("GET") << "/api/resource/DocType" << false
                                << QByteArray();
    }
    void requestsOfEachOperation()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, namesTheAgent);
        QFETCH(QByteArray, contentType);
        FakeHttpServer server;
        // A cookie the site sets is never sent back.
        server.enqueue(FakeResponse::reply(200, "{\"data\":[]}").withHeader("Set-Cookie", "sid=abc; Path=/"));
        // The body suits only some of the operations, which does not matter here: the answers are
        // discarded and only the recorded requests are compared.
        server.enqueue(FakeResponse::reply(200, "{\"data\":[]}"));
        run(clientAt(server), operation);
        // The second run uses a new client, so a cookie would have to come from something the two
        // clients share.
        run(clientAt(server), operation);

        // Two runs and two requests: no operation needs a second request or repeats one.
        QCOMPARE(server.requests().size(), 2);
        for (const RecordedRequest &request : server.requests()) {
            QCOMPARE(request.method, method);
            QCOMPARE(request.path(), path);
            QCOMPARE(request.header("Authorization"), QByteArray("token key-1:secret-1"));
            QCOMPARE(request.header("Accept"), QByteArray("application/json"));
            // Compares two truth values, so the row fails both when the agent is missing where
            // expected and when it appears where it should not.
            QCOMPARE(request.header("User-Agent") == "Velnora/1.0", namesTheAgent);
            QCOMPARE(request.header("Content-Type"), contentType);
            QVERIFY(!request.hasHeader("Cookie"));
        }
    }

    // Nothing is sent without all three settings, or to an address that is not a web site's.
    void refusesWithoutASite_data()
    {
        QTest::addColumn<QString>("baseURL");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("expected");
        // Nothing listens on this port. If a request were sent after all, the answer would be a
        // refused connection and not the text the row expects.
        const QString site = QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::closedPort());
        const QList<std::pair<Operation, QString>> unset{
            {Operation::list, QStringLiteral("Error: ") + notConfigured},
            {Operation::get, QStringLiteral("Error: ") + notConfigured},
            {Operation::test, QStringLiteral("failure: Fill in Base URL, API Key, and API Secret.")},
            {Operation::thread, QStringLiteral("0 messages")},
            {Operation::update, QStringLiteral("failure: ") + notConfigured},
            {Operation::tag, QStringLiteral("failure: ") + notConfigured},
            {Operation::digest, QStringLiteral("none")},
        };
        // The number in the row name is the position in Operation, so "no secret, 0" is the list
        // and "no secret, 6" the digest.
        for (const auto &[operation, text] : unset)
            QTest::addRow("no secret, %d", int(operation)) << site << QString() << operation << text;
        // A key pair no header can carry is never sent.
        const QString refused = QStringLiteral("The Frappe API key or secret holds a line break or another character "
                                               "that a request cannot carry; nothing was sent.");
        // Put into a header as it stands, this secret would end the Authorization line and add a
        // header named X. The client refuses it before any request is made, each operation with
        // its own prefix.
        QTest::newRow("line break, list")
            << site << "s\r\nX: 1" << Operation::list << "Error querying Frappe: " + refused;
        QTest::newRow("line break, test") << site << "s\n" << Operation::test << "failure: " + refused;
        QTest::newRow("line break, update") << site << "s\n" << Operation::update << "failure: " + refused;
        // The wording depends on the operation, while the thread and the digest report no reason
        // and just come back empty.
        const QList<std::pair<Operation, QString>> malformed{
            {Operation::list, QStringLiteral("Error: invalid Frappe baseURL")},
            {Operation::get, QStringLiteral("Error: invalid URL for HD Ticket/HD-1")},
            {Operation::test, QStringLiteral("failure: Base URL is malformed.")},
            {Operation::thread, QStringLiteral("0 messages")},
            {Operation::update, QStringLiteral("failure: Invalid URL for HD Ticket/HD-1.")},
            {Operation::tag, QStringLiteral("failure: Invalid Base URL.")},
            {Operation::digest, QStringLiteral("none")},
        };
        // In turn: a scheme other than HTTP, no scheme at all, a query after the host, and an IPv6
        // address whose bracket is not closed. With seven operations each, this gives 28 rows. The
        // secret is set, so the address is what gets refused.
        for (const char *base : {"file:///etc", "erp.example", "https://erp.example?site=a", "http://[::1"}) {
            for (const auto &[operation, text] : malformed)
                QTest::addRow("%s, %d", base, int(operation)) << QString::fromLatin1(base) << "s" << operation << text;
        }
    }
    void refusesWithoutASite()
    {
        QFETCH(QString, baseURL);
        QFETCH(QString, secret);
        QFETCH(Operation, operation);
        QFETCH(QString, expected);
        QCOMPARE(run(clientAt(baseURL, secret), operation), expected);
    }

    // A trailing slash of the base goes; a value can never add a segment or move up the path.
    void paths_data()
    {
        // Appended to the server's address to form the base URL.
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("doctype");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("no slash") << ""
                                  << "Issue"
                                  << "ISS-1"
                                  << "/api/resource/Issue/ISS-1";
        QTest::newRow("one slash") << "/"
                                   << "Issue"
                                   << "ISS-1"
                                   << "/api/resource/Issue/ISS-1";
        // A path in the base URL is kept in front of "/api"; only its trailing slash is removed.
        QTest::newRow("below a path") << "/erp/"
                                      << "Issue"
                                      << "ISS-1"
                                      << "/erp/api/resource/Issue/ISS-1";
        QTest::newRow("blank") << ""
                               << "Sales Invoice"
                               << "ACC-SINV-2024-00017"
                               << "/api/resource/Sales%20Invoice/ACC-SINV-2024-00017";
        // Characters with a meaning in URLs are escaped inside the value: "/" becomes %2F, "?"
        // %3F, "#" %23, "&" %26 and "+" %2B. The name therefore stays one path segment.
        QTest::newRow("delimiters") << ""
                                    << "Issue"
                                    << "a/b c?d#e&f+g"
                                    << "/api/resource/Issue/a%2Fb%20c%3Fd%23e%26f%2Bg";
        // The dots stay as they are, but the slash after them is escaped, so "..%2FUser" is a
        // single segment and not a step upwards. The percent sign itself becomes %25, which keeps
        // the server from reading "%.x" as an escape.
        QTest::newRow("percent and dots") << ""
                                          << "../User"
                                          << "50%.x"
                                          << "/api/resource/..%2FUser/50%25.x";
        // Accented letters are escaped byte by byte from their UTF-8 form: "é" is C3 A9 and "Ü" is
        // C3 9C.
        QTest::newRow("accents") << ""
                                 << "Customer"
                                 << "Café Ü"
                                 << "/api/resource/Customer/Caf%C3%A9%20%C3%9C";
    }
    void paths()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, doctype);
        QFETCH(QString, name);
        QFETCH(QString, path);
        FakeHttpServer server;
        // Replies leave the queue in order: the first serves get(), the second updateDocument().
        server.enqueue(recorded(QStringLiteral("issue.json")));
        server.enqueue(recorded(QStringLiteral("updated-issue.json")));
        const FrappeClient client = clientAt(server.baseUrl() + suffix);
        const QString read = wait(client.get(doctype, name));
        // The heading shows the DocType and name as given, while the request path carries the
        // escaped form.
        QVERIFY2(read.startsWith(doctype + QStringLiteral(" \"") + name + QStringLiteral("\":\n\n{")),
                 qPrintable(read));
        wait(client.updateDocument(doctype, name, priorityHigh()));
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests().at(0).path(), path);
        // Reading and updating must build the same path, or an update could hit a different
        // document from the one that was read.
        QCOMPARE(server.requests().at(1).path(), path);
    }

    // A value of "." or ".." contains nothing to escape, so encoding cannot make it harmless: URL
    // handling would remove the segment and change the path. Such values are refused before
    // anything is sent, whether they come as the DocType or as the name. Longer values such as
    // "../User" are handled by escaping instead.
    void dotSegmentsAreRefused()
    {
        FakeHttpServer server;
        const FrappeClient client = clientAt(server);
        QCOMPARE(wait(client.get(QStringLiteral("Issue"), QStringLiteral(".."))),
                 QStringLiteral("Error: invalid URL for Issue/.."));
        QCOMPARE(wait(client.list(QStringLiteral("."), std::nullopt, std::nullopt, 20)),
                 QStringLiteral("Error: could not build Frappe URL"));
        QCOMPARE(described(wait(client.updateDocument(QStringLiteral(".."), QStringLiteral("x"), {{"a", 1}}))),
                 QStringLiteral("failure: Invalid URL for ../x."));
        QCOMPARE(server.requests().size(), 0);
    }

    void listQuery_data()
    {
        QTest::addColumn<std::optional<QString>>("filters");
        QTest::addColumn<std::optional<QString>>("fields");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<Items>("query");
        // Without filters the parameter is left out altogether, whereas missing fields are sent as
        // ["*"].
        const std::optional<QString> none;
        QTest::newRow("defaults") << none << none << qint64(20)
                                  << Items{{"limit_page_length", "20"}, {"fields", "[\"*\"]"}};
        // The limit is brought into the range 1 to 100: 0 and -3 become 1, and 500 becomes 100.
        QTest::newRow("zero") << none << none << qint64(0) << Items{{"limit_page_length", "1"}, {"fields", "[\"*\"]"}};
        QTest::newRow("negative") << none << none << qint64(-3)
                                  << Items{{"limit_page_length", "1"}, {"fields", "[\"*\"]"}};
        QTest::newRow("too many") << none << none << qint64(500)
                                  << Items{{"limit_page_length", "100"}, {"fields", "[\"*\"]"}};
        // The filter object is rewritten as a list holding one triple, and the comma list loses
        // its blanks and empty parts, so " name, subject ,, " is sent as two names.
        QTest::newRow("normalised") << std::optional<QString>(
            "{\"fieldname\":\"status\",\"op\":\"=\",\"val\":\"Open\"}")
                                    << std::optional<QString>(" name, subject ,, ") << qint64(5)
                                    << Items{{"limit_page_length", "5"},
                                             {"filters", "[[\"status\",\"=\",\"Open\"]]"},
                                             {"fields", "[\"name\",\"subject\"]"}};
        // A "+" reaches the site as a plus, not as a blank.
        QTest::newRow("plus and ampersand")
            << std::optional<QString>("[[\"email_id\",\"like\",\"%ana+erp@x&y%\"]]") << none << qint64(20)
            << Items{{"limit_page_length", "20"},
                     {"filters", "[[\"email_id\",\"like\",\"%ana+erp@x&y%\"]]"},
                     {"fields", "[\"*\"]"}};
    }
    void listQuery()
    {
        QFETCH(std::optional<QString>, filters);
        QFETCH(std::optional<QString>, fields);
        QFETCH(qint64, limit);
        QFETCH(Items, query);
        FakeHttpServer server;
        server.enqueue(recorded(QStringLiteral("issues.json")));
        const QString text = wait(clientAt(server).list(QStringLiteral("Issue"), filters, fields, limit));
        QVERIFY(text.startsWith(QStringLiteral("Records of Issue:\n\n[\n")));
        // Items is a list, so this checks the order of the parameters as well as their decoded
        // values.
        QCOMPARE(server.requests().first().decodedQuery(), query);
    }

    void normalizedFilters_data()
    {
        QTest::addColumn<std::optional<QString>>("filters");
        QTest::addColumn<std::optional<QString>>("expected");
        using Text = std::optional<QString>;
        // Filters come in many shapes. The rows show which are rewritten to a list of [field,
        // operator, value] triples and which pass through as text.
        QTest::newRow("none") << Text() << Text();
        // White space alone counts as no filter, not as an empty text to send.
        QTest::newRow("blank") << Text(" \n ") << Text();
        QTest::newRow("object") << Text("{\"fieldname\":\"status\",\"op\":\"=\",\"val\":\"Open\"}")
                                << Text("[[\"status\",\"=\",\"Open\"]]");
        // The names "field" and "value" work like "fieldname" and "val", and a missing operator
        // means "=".
        QTest::newRow("object without operator")
            << Text("{\"field\":\"status\",\"value\":\"Open\"}") << Text("[[\"status\",\"=\",\"Open\"]]");
        // A missing operator and a null one differ: the first object names its operator as null
        // and keeps it, the second has none and gets "=". A null value is kept in both cases.
        QTest::newRow("null operator and value")
            << Text("[{\"key\":\"a\",\"operator\":null,\"val\":1},{\"field\":\"b\",\"value\":null}]")
            << Text("[[\"a\",null,1],[\"b\",\"=\",null]]");
        // A bare triple is wrapped in a list. The row after it has just two texts, which do not
        // form a triple, so it is left as it is.
        QTest::newRow("one triple") << Text("[\"status\",\"=\",\"Open\"]") << Text("[[\"status\",\"=\",\"Open\"]]");
        QTest::newRow("two texts") << Text("[\"status\",\"Open\"]") << Text("[\"status\",\"Open\"]");
        // A JSON text that itself contains JSON is decoded a second time before the usual rules
        // apply.
        QTest::newRow("quoted list") << Text("\"[[\\\"status\\\",\\\"=\\\",\\\"Open\\\"]]\"")
                                     << Text("[[\"status\",\"=\",\"Open\"]]");
        // An object that maps fields straight to values is not turned into triples. It keeps even
        // the blank after its colon, so it is trimmed but not written anew.
        QTest::newRow("field map") << Text("  {\"status\": \"Open\"} ") << Text("{\"status\": \"Open\"}");
        // Objects become triples, triples stay, a list of triples is merged into the outer list,
        // and the bare 7 is dropped. Four conditions result from four elements, since the nested
        // list gives two and the number none.
        QTest::newRow("mixed and nested")
            << Text("[{\"field\":\"a\",\"value\":1},[\"b\",\"in\",[\"x\",\"y\"]],[[\"c\",\"=\",null],[\"d\",\"!=\",2]],"
                    "7]")
            << Text("[[\"a\",\"=\",1],[\"b\",\"in\",[\"x\",\"y\"]],[\"c\",\"=\",null],[\"d\",\"!=\",2]]");
        // "field" is looked at before "fieldname": its value is not a text, so the object does not
        // become a triple although "fieldname" would do.
        QTest::newRow("field of another type") << Text("{\"field\":3,\"fieldname\":\"a\",\"value\":1}")
                                               << Text("{\"field\":3,\"fieldname\":\"a\",\"value\":1}");
        // Text that does not parse is trimmed and passed on, which leaves the judgement to the
        // site.
        QTest::newRow("not JSON") << Text("  status = Open\n") << Text("status = Open");
    }
    void normalizedFilters()
    {
        QFETCH(std::optional<QString>, filters);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(FrappeClient::normalizedFilters(filters), expected);
    }

    void normalizedFields_data()
    {
        QTest::addColumn<std::optional<QString>>("fields");
        QTest::addColumn<std::optional<QString>>("expected");
        using Text = std::optional<QString>;
        QTest::newRow("none") << Text() << Text();
        // In a comma list the parts are trimmed and the empty ones dropped.
        QTest::newRow("comma list") << Text(" name , subject,, ") << Text("[\"name\",\"subject\"]");
        // An empty name and a number are both unusable; with nothing left the result is none and
        // not an empty list.
        QTest::newRow("nothing usable") << Text("[\"\", 3]") << Text();
        // Names in a JSON list are not trimmed, unlike those of a comma list.
        QTest::newRow("names kept as written") << Text("[\"name\",\" subject\"]") << Text("[\"name\",\" subject\"]");
        QTest::newRow("quoted list") << Text("\"[\\\"name\\\"]\"") << Text("[\"name\"]");
        // A text that starts like a list but does not parse is kept whole rather than split at
        // commas.
        QTest::newRow("broken list") << Text("[name") << Text("[name");
        // Splitting leaves no names here, and the text comes back unchanged.
        QTest::newRow("only commas") << Text(",,") << Text(",,");
    }
    void normalizedFields()
    {
        QFETCH(std::optional<QString>, fields);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(FrappeClient::normalizedFields(fields), expected);
    }

    void formatResponse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // The content of "data" replaces the whole reply, so "other" disappears. QJsonObject sorts
        // its keys, which puts "a" before "b" whatever the order in the body.
        QTest::newRow("data") << QByteArray("{\"data\":{\"b\":1,\"a\":\"x\"},\"other\":2}")
                              << "T:\n\n{\n    \"a\": \"x\",\n    \"b\": 1\n}";
        // Without "data" the entire value is formatted, be it an object or, in the next row, an
        // array.
        QTest::newRow("no data") << QByteArray("{\"message\":\"ok\"}") << "T:\n\n{\n    \"message\": \"ok\"\n}";
        QTest::newRow("array") << QByteArray("[1]") << "T:\n\n[\n    1\n]";
        // "data" is taken out only when it is an object or an array. With null or a text in it,
        // the body is shown exactly as received, which the blank after the colon proves.
        QTest::newRow("null data") << QByteArray("{\"data\": null}") << "T:\n\n{\"data\": null}";
        QTest::newRow("text data") << QByteArray("{\"data\":\"x\"}") << "T:\n\n{\"data\":\"x\"}";
        QTest::newRow("not JSON") << QByteArray("Service Unavailable") << "T:\n\nService Unavailable";
        // These two bytes are not valid UTF-8, so a placeholder takes the place of the body.
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe") << "T:\n\n(unreadable)";
        // "{\n    \"t\": \"" and "\"\n}" (15 characters) around the text make 12,001; an emoji
        // counts once.
        const QString long12001 = QString(11985, u'x') + QStringLiteral("🙂");
        // 11985 letters, one emoji and 15 characters of frame make 12,001, one over the limit, so
        // only the closing brace is lost and the notice follows in its place.
        const QString formatted = QStringLiteral("{\n    \"t\": \"") + long12001 + QStringLiteral("\"\n}");
        QTest::newRow("cut") << QJsonDocument(QJsonObject{{"data", QJsonObject{{"t", long12001}}}}).toJson()
                             << "T:\n\n" + formatted.chopped(1)
                + "\n… (truncated at 12 KB — narrow the filters or fields)";
        // 11984 letters, the "y" and the 15 characters of frame make exactly 12,000, which still
        // fits and gets no notice.
        const QString long12000 = QString(11984, u'x') + u'y';
        QTest::newRow("exactly the cut") << QJsonDocument(QJsonObject{{"t", long12000}}).toJson()
                                         << "T:\n\n{\n    \"t\": \"" + long12000 + "\"\n}";
        // The body has 20,013 characters and comes through whole: the limit applies to formatted
        // JSON, not to text shown as received.
        const QByteArray huge = "<html>" + QByteArray(20000, 'x') + "</html>";
        QTest::newRow("long, not JSON") << huge << "T:\n\n" + QString::fromLatin1(huge);
    }
    void formatResponse()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(FrappeClient::formatResponse(body, QStringLiteral("T:")), expected);
    }

    // What the model reads when the site does not answer with records.
    void readFailures_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        // A real-looking error page is long, so the row with status 500 expects just its first 200
        // bytes after the status.
        const QByteArray page = TestData::read(QStringLiteral("frappe/server-error.html"));
        // 401 and 403 share one wording, apart from the number, and the body is not repeated. For
        // 404 and 500 the body is added, since it may say what went wrong.
        QTest::newRow("401") << FakeResponse::reply(
            401, "{}") << "Error: Frappe rejected the API key (HTTP 401). Re-check Settings → Tools → ERP — Frappe.";
        QTest::newRow("403") << FakeResponse::reply(
            403, "{}") << "Error: Frappe rejected the API key (HTTP 403). Re-check Settings → Tools → ERP — Frappe.";
        QTest::newRow("404") << FakeResponse::reply(404, "{\"exc_type\":\"DoesNotExistError\"}")
                             << "Error: not found (HTTP 404). {\"exc_type\":\"DoesNotExistError\"}";
        QTest::newRow("500 page") << FakeResponse::reply(500, page, "text/html")
                                  << "Error: Frappe returned HTTP 500. " + QString::fromUtf8(page.left(200));
        // A success status is not questioned by get(): the text is shown under the usual heading.
        // testConnection() is stricter, as its own rows show.
        QTest::newRow("200, not JSON") << FakeResponse::reply(200, "maintenance", "text/plain")
                                       << "Issue \"ISS-0042\":\n\nmaintenance";
        QTest::newRow("time-out") << stalled() << "Error querying Frappe: The request timed out.";
    }
    void readFailures()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(response);
        FrappeClient client = clientAt(server);
        // get() obeys the `tools` limit. Half a second ends the stalled row quickly, while the
        // other replies arrive long before it.
        client.limits.tools = 500ms;
        QCOMPARE(wait(client.get(QStringLiteral("Issue"), QStringLiteral("ISS-0042"))), expected);
    }

    void transportFailures()
    {
        // The port is closed, so the connection fails before any HTTP status exists. get() puts
        // "Error querying Frappe: " in front of the reason, testConnection() returns it bare.
        const QString refused = QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::closedPort());
        QCOMPARE(wait(clientAt(refused).get(QStringLiteral("Issue"), QStringLiteral("ISS-0042"))),
                 QStringLiteral("Error querying Frappe: Connection refused"));
        QCOMPARE(described(wait(clientAt(refused).testConnection())), QStringLiteral("failure: Connection refused"));
    }

    // The key pair follows a redirect within the site, never one to another host.
    void redirects()
    {
        FakeHttpServer server;
        FakeHttpServer elsewhere;
        // This server would answer with success, so a redirect followed by mistake would show in
        // the result as well as in its list of requests.
        elsewhere.setResponder([](const RecordedRequest &) { return FakeResponse::reply(200, "{\"data\":{}}"); });
        // The first redirect stays on the same server and only changes the path, so it is
        // followed.
        server.enqueue(QStringLiteral("/api/resource/Issue/ISS-0042"),
                       FakeResponse::reply(301, "").withHeader("Location", "/erp/api/resource/Issue/ISS-0042"));
        server.enqueue(QStringLiteral("/erp/api/resource/Issue/ISS-0042"), recorded(QStringLiteral("issue.json")));
        const QString read = wait(clientAt(server).get(QStringLiteral("Issue"), QStringLiteral("ISS-0042")));
        QVERIFY2(read.contains(QStringLiteral("\"subject\": \"Invoice PDF is empty\"")), qPrintable(read));
        // Index 1 is the request made after the redirect; the key pair must be on it too, or the
        // site would refuse the read.
        QCOMPARE(server.requests().at(1).header("Authorization"), QByteArray("token key-1:secret-1"));

        // The second server runs on the same machine but another port, and that already makes it a
        // different origin.
        const QByteArray away = elsewhere.url(QStringLiteral("/api/method/frappe.auth.get_logged_user")).toEncoded();
        // One redirect for each of the four calls below: read, connection test, update and digest.
        for (int i = 0; i < 4; ++i)
            server.enqueue(FakeResponse::reply(302, "").withHeader("Location", away));
        const FrappeClient client = clientAt(server);
        const QString notSent = QStringLiteral("The server redirected the request to ") + elsewhere.baseUrl()
            + QStringLiteral(", another origin; it was not sent there.");
        QCOMPARE(wait(client.get(QStringLiteral("Issue"), QStringLiteral("ISS-0042"))),
                 QStringLiteral("Error querying Frappe: ") + notSent);
        QCOMPARE(described(wait(client.testConnection())), QStringLiteral("failure: ") + notSent);
        QCOMPARE(
            described(wait(client.updateDocument(QStringLiteral("Issue"), QStringLiteral("ISS-0042"), priorityHigh()))),
            QStringLiteral("failure: ") + notSent);
        // The digest has no way to report a reason, so the refused redirect appears as no digest.
        QCOMPARE(wait(client.fetchSchemaDigest()), std::nullopt);
        QCOMPARE(elsewhere.requests().size(), 0);
    }

    // A reply past the byte cap is refused whole rather than read in part.
    void anOversizedReplyIsAnError()
    {
        FakeHttpServer server;
        // 100 blocks of 65,536 bytes make 6,553,600, more than the cap of 5 MB. The header
        // announces 2^30 bytes and the stream then stalls, so the client cannot wait for the end:
        // it must give up at the cap, or it would report a time-out instead.
        FakeResponse response = FakeResponse::stream(QList<QByteArray>(100, QByteArray(65536, ' ')), 0);
        response.framing = FakeResponse::Framing::ContentLength;
        response.contentLength = qint64(1) << 30;
        response.ending = FakeResponse::Ending::Stall;
        server.enqueue(response);
        QCOMPARE(wait(clientAt(server).list(QStringLiteral("Issue"), std::nullopt, std::nullopt, 100)),
                 QStringLiteral("Error: Frappe's reply is larger than 5 MB. Narrow the filters or fields."));
    }

    // testConnection() has to tell a Frappe site from any other server that answers, so status 200
    // alone is not success: the reply must also name a user.
    void connectionTest_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        const QByteArray page = TestData::read(QStringLiteral("frappe/server-error.html"));
        QTest::newRow("connected") << "secret-1" << recorded(QStringLiteral("logged-user.json"))
                                   << "success: Connected as bot@velnora-test.example";
        // Only an empty secret counts as not set. A blank is sent as it is, and the site decides.
        QTest::newRow("a blank secret counts")
            << " " << recorded(QStringLiteral("logged-user.json")) << "success: Connected as bot@velnora-test.example";
        // A web server that is not Frappe answers 200 as well.
        QTest::newRow("200, not JSON") << "secret-1" << FakeResponse::reply(200, "<html>Welcome</html>", "text/html")
                                       << "failure: The address answered (HTTP 200), but not as a Frappe site. Check "
                                          "the Base URL.";
        // The reply is valid JSON, but the user in "message" is null, so it is treated like a page
        // from some other server.
        QTest::newRow("200, no user") << "secret-1" << FakeResponse::reply(200, "{\"message\":null}")
                                      << "failure: The address answered (HTTP 200), but not as a Frappe site. Check "
                                         "the Base URL.";
        QTest::newRow("401") << "secret-1" << FakeResponse::reply(401, "{}")
                             << "failure: Auth rejected (HTTP 401). Re-check key + secret.";
        QTest::newRow("404") << "secret-1" << FakeResponse::reply(404, "nope")
                             << "failure: Endpoint not found — Base URL may be wrong (got HTTP 404).";
        // The body is cut at 120 bytes here, shorter than the 200 that get() quotes.
        QTest::newRow("500 page") << "secret-1" << FakeResponse::reply(500, page, "text/html")
                                  << "failure: HTTP 500. " + QString::fromUtf8(page.left(120));
        QTest::newRow("time-out") << "secret-1" << stalled() << "failure: The request timed out.";
    }
    void connectionTest()
    {
        QFETCH(QString, secret);
        QFETCH(FakeResponse, response);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(response);
        FrappeClient client = clientAt(server.baseUrl(), secret);
        // The connection test obeys `quick`, not `tools`; shortening the wrong limit would leave
        // the stalled row waiting for five seconds.
        client.limits.quick = 500ms;
        QCOMPARE(described(wait(client.testConnection())), expected);
        // Whatever the answer, it is asked for once and not tried again.
        QCOMPARE(server.requests().size(), 1);
    }

    void thread()
    {
        FakeHttpServer server;
        server.enqueue(recorded(QStringLiteral("communications.json")));
        const Thread messages
            = wait(clientAt(server).fetchThread(QStringLiteral("Issue"), QStringLiteral("ISS-0042"), 25));
        // In each entry come the direction, true for a message received, then the time to the
        // minute, the sender and the text without markup. The last one lacks a time and a sender,
        // which gives empty strings and does not remove the message.
        const Thread expected{
            {true, QStringLiteral("2024-03-05 09:41"), QStringLiteral("ana@harbour.example"),
             QStringLiteral("Hello,\nthe PDF of invoice ACC-SINV-2024-00017 is empty. Thanks & regards,\nAna")},
            {false, QStringLiteral("2024-03-05 11:15"), QStringLiteral("support@velnora-test.example"),
             QStringLiteral("Hi Ana,\n we are looking into it 'today'.")},
            {true, QString(), QString(), QStringLiteral("Any news?")},
        };
        QCOMPARE(messages, expected);
        // Messages are requested oldest first, so the list can be read as a conversation without
        // sorting it again.
        QCOMPARE(
            server.requests().first().decodedQuery(),
            (Items{{"fields", "[\"content\",\"creation\",\"sent_or_received\",\"sender\"]"},
                   {"filters", "[[\"reference_doctype\",\"=\",\"Issue\"],[\"reference_name\",\"=\",\"ISS-0042\"]]"},
                   {"order_by", "creation asc"},
                   {"limit_page_length", "25"}}));
    }

    // A quote in a DocType or name stays inside its filter value.
    void threadFilterKeepsValuesWhole()
    {
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(200, "{\"data\":[]}"));
        // Pasted into the filter as it stands, this name would close its string and its condition
        // and open another. It has to arrive as one JSON string with the backslash and quotes
        // escaped.
        QCOMPARE(wait(clientAt(server).fetchThread(QStringLiteral("Is\"sue"), QStringLiteral("a\\\"],[\"x"), 40)),
                 Thread());
        // The parameters come in the order fields, filters, order_by, limit_page_length, so index
        // 1 is the filter and index 3, used below, the limit.
        const QString filters = server.requests().first().decodedQuery().at(1).second;
        const QJsonArray parsed = QJsonDocument::fromJson(filters.toUtf8()).array();
        // Still two conditions, so neither value has broken out of its own. Index 2 within a
        // condition is the value.
        QCOMPARE(parsed.size(), 2);
        QCOMPARE(parsed.at(0).toArray().at(2).toString(), QStringLiteral("Is\"sue"));
        QCOMPARE(parsed.at(1).toArray().at(2).toString(), QStringLiteral("a\\\"],[\"x"));
        QCOMPARE(server.requests().first().decodedQuery().at(3).second, QStringLiteral("40"));
    }

    void threadFailuresAreEmpty_data()
    {
        QTest::addColumn<FakeResponse>("response");
        // The body would be a valid empty list; the rows after it show that a page, a bad record
        // and a time-out end the same way.
        QTest::newRow("401") << FakeResponse::reply(401, "{\"data\":[]}");
        QTest::newRow("HTML page") << FakeResponse::reply(200, "<html></html>", "text/html");
        // One element that is not an object spoils the whole reply: the usable record before it is
        // not returned either.
        QTest::newRow("not a list of records") << FakeResponse::reply(200, "{\"data\":[{\"content\":\"a\"},3]}");
        QTest::newRow("time-out") << stalled();
    }
    void threadFailuresAreEmpty()
    {
        QFETCH(FakeResponse, response);
        FakeHttpServer server;
        server.enqueue(response);
        FrappeClient client = clientAt(server);
        // fetchThread() obeys the `quick` limit, so this is the one that ends the stalled row.
        client.limits.quick = 500ms;
        QCOMPARE(wait(client.fetchThread(QStringLiteral("Issue"), QStringLiteral("ISS-0042"), 25)), Thread());
    }

    void threadMessage_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<std::optional<FrappeClient::ThreadMessage>>("expected");
        using Message = FrappeClient::ThreadMessage;
        // The time is cut to its first 16 characters, which drops the seconds and their fraction.
        // Only "Sent" marks a message as the site's own.
        QTest::newRow("sent") << QByteArray("{\"content\":\"ok\",\"sent_or_received\":\"Sent\",\"sender\":\"s\","
                                            "\"creation\":\"2024-03-05 09:41:12.402113\"}")
                              << std::optional(Message{false, "2024-03-05 09:41", "s", "ok"});
        // The comparison is exact, so "sent" in lower case counts as received, as does a missing
        // direction or one that is not a text.
        QTest::newRow("sent in lower case") << QByteArray("{\"content\":\"ok\",\"sent_or_received\":\"sent\"}")
                                            << std::optional(Message{true, "", "", "ok"});
        // A time shorter than 16 characters is kept whole. The numeric sender becomes an empty
        // string and does not discard the message.
        QTest::newRow("short time, sender not a text")
            << QByteArray("{\"content\":\"ok\",\"creation\":\"2024-03-05\",\"sender\":7,\"sent_or_received\":1}")
            << std::optional(Message{true, "2024-03-05", "", "ok"});
        // Nothing but white space is left once the tags are gone, and such a record gives no
        // message at all.
        QTest::newRow("only markup") << QByteArray("{\"content\":\"<p> </p>\\n<br/>\\t\"}") << std::optional<Message>();
        QTest::newRow("content not a text") << QByteArray("{\"content\":5}") << std::optional<Message>();
    }
    void threadMessage()
    {
        QFETCH(QByteArray, record);
        QFETCH(std::optional<FrappeClient::ThreadMessage>, expected);
        QCOMPARE(FrappeClient::threadMessage(QJsonDocument::fromJson(record).object()), expected);
    }

    void htmlToText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        // A closing paragraph gives a line break and the opening tag after it a blank, hence the
        // blank before "Two". Blanks and breaks at both ends of the text are removed.
        QTest::newRow("paragraphs") << "<p>One</p><p>Two</p>"
                                    << "One\n Two";
        // Break tags are recognised in either case, with a slash or with attributes.
        QTest::newRow("line breaks") << "a<BR/>b<br class=\"x\">c"
                                     << "a\nb\nc";
        // Entities are decoded once: "&amp;lt;" becomes "&lt;" and is not decoded again to "<". An
        // entity the function does not know, such as "&copy;", stays as written.
        QTest::newRow("entities in one pass") << "&amp;lt; &lt;b&gt; &#39;&quot;&nbsp;&copy;"
                                              << "&lt; <b> '\" &copy;";
        // Five line breaks in a row shrink to two, which leaves one blank line.
        QTest::newRow("blank lines folded") << "a\n\n\n\n\nb"
                                            << "a\n\nb";
        // Runs of blanks and tabs become one blank each. The breaks then have blanks between them,
        // so they are not a run of breaks and all three remain.
        QTest::newRow("blank lines kept as one blank") << "a\n  \t \n\t\nb"
                                                       << "a\n \n \nb";
        // A tag reaches from its first "<" to the next ">", so "<b<i>" is one tag and leaves one
        // blank.
        QTest::newRow("tags with a < inside") << "a<b<i>c"
                                              << "a c";
        // Without a ">" there is no tag, and the text keeps its "<" characters.
        QTest::newRow("no closing >") << "a <br b <p c"
                                      << "a <br b <p c";
        QTest::newRow("empty tag") << "a<>b"
                                   << "a<>b";
    }
    void htmlToText()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(FrappeClient::htmlToText(html), text);
    }

    void update_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        const QJsonObject priority{{"priority", "High"}};
        // The reply carries the document as stored. The client compares the fields it sent with it
        // to find out which ones the site knows.
        const FakeResponse stored = recorded(QStringLiteral("updated-issue.json"));
        QTest::newRow("stored") << priority << stored << "success: Updated Issue ISS-0042: priority → High";
        // The misspelt field is missing from the returned document, so it is reported as ignored;
        // the update still succeeds because "priority" was stored.
        QTest::newRow("a field the site ignored") << QJsonObject{{"priority", "High"}, {"prioritty", "Low"}} << stored
                                                  << "success: Updated Issue ISS-0042: priority → High. Ignored by "
                                                     "Frappe (no such field on Issue): prioritty";
        // If none of the fields sent is in the document, nothing was changed, and that is a
        // failure in spite of status 200.
        QTest::newRow("every field ignored")
            << QJsonObject{{"prioritty", "Low"}} << stored
            << "failure: Frappe ignored every field of the update: prioritty. Issue has no fields of these names.";
        // With no document to compare, every field is reported as updated. The order is that of
        // the sorted keys: count, open, priority. Numbers and booleans are written as plain text.
        QTest::newRow("no document in the reply")
            << QJsonObject{{"priority", "High"}, {"count", 3}, {"open", true}} << FakeResponse::reply(200, "{}")
            << "success: Updated Issue ISS-0042: count → 3, open → true, priority → High";
        QTest::newRow("403") << priority << FakeResponse::reply(403, "{}")
                             << "failure: Frappe rejected the update (HTTP 403). Bot user needs `write` on Issue.";
        QTest::newRow("404") << priority << FakeResponse::reply(404, "{}") << "failure: Issue \"ISS-0042\" not found.";
        // The 300 blanks push the body past 200 bytes, so the row also checks where the quoted
        // part is cut.
        const QByteArray reason = "{\"exception\":\"frappe.exceptions.ValidationError: Priority Highest not found\","
            + QByteArray(300, ' ') + "}";
        QTest::newRow("417") << priority << FakeResponse::reply(417, reason)
                             << "failure: Validation failed (HTTP 417). " + QString::fromUtf8(reason.left(200));
        QTest::newRow("500") << priority << FakeResponse::reply(500, "boom", "text/plain")
                             << "failure: Frappe HTTP 500. boom";
    }
    void update()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(FakeResponse, response);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(response);
        QCOMPARE(described(wait(
                     clientAt(server).updateDocument(QStringLiteral("Issue"), QStringLiteral("ISS-0042"), fields))),
                 expected);
        // The body is the bare object of fields, including any the site will ignore; nothing is
        // filtered before sending.
        QCOMPARE(QJsonDocument::fromJson(server.requests().first().body).object(), fields);
    }

    // With no fields there is nothing to fail, so the result is a success and the site is not
    // contacted.
    void anEmptyUpdateSendsNothing()
    {
        FakeHttpServer server;
        QCOMPARE(
            described(wait(clientAt(server).updateDocument(QStringLiteral("Issue"), QStringLiteral("ISS-0042"), {}))),
            QStringLiteral("success: No changes."));
        QCOMPARE(server.requests().size(), 0);
    }

    void tags_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QByteArray>("body");
        // The tag is trimmed before it is sent and before it is shown. In the body the hyphen is
        // escaped too, so "ISS-0042" becomes "ISS%2D0042".
        QTest::newRow("tagged") << " urgent\n"
                                << FakeResponse::reply(200, "{\"message\":null}")
                                << "success: Tagged Issue ISS-0042: urgent"
                                << QByteArray("dt=Issue&dn=ISS%2D0042&tag=urgent");
        // The "ä" goes into the body as its two UTF-8 bytes, unescaped, while the blank becomes
        // %20 and not a plus.
        QTest::newRow("accented") << "Priorität hoch" << FakeResponse::reply(200, "{}")
                                  << "success: Tagged Issue ISS-0042: Priorität hoch"
                                  << QByteArray("dt=Issue&dn=ISS%2D0042&tag=Priorit\xc3\xa4t%20hoch");
        QTest::newRow("403") << "urgent" << FakeResponse::reply(403, "{}")
                             << "failure: Frappe rejected the request (HTTP 403). Bot user needs Tag write permission."
                             << QByteArray("dt=Issue&dn=ISS%2D0042&tag=urgent");
        QTest::newRow("404") << "urgent" << FakeResponse::reply(404, "{}") << "failure: Issue \"ISS-0042\" not found."
                             << QByteArray("dt=Issue&dn=ISS%2D0042&tag=urgent");
        // Unlike updateDocument(), tagging has no special wording for 417; it falls under the
        // general message with the status and the body.
        QTest::newRow("417") << "urgent" << FakeResponse::reply(417, "{\"exc\":\"bad\"}")
                             << "failure: Frappe HTTP 417. {\"exc\":\"bad\"}"
                             << QByteArray("dt=Issue&dn=ISS%2D0042&tag=urgent");
    }
    void tags()
    {
        QFETCH(QString, tag);
        QFETCH(FakeResponse, response);
        QFETCH(QString, expected);
        QFETCH(QByteArray, body);
        FakeHttpServer server;
        server.enqueue(response);
        QCOMPARE(described(wait(clientAt(server).callTagMethod(QStringLiteral("frappe.desk.doctype.tag.tag.add_tag"),
                                                               QStringLiteral("Issue"), QStringLiteral("ISS-0042"), tag,
                                                               QStringLiteral("Tagged")))),
                 expected);
        // Compared as raw bytes, so the order of the pairs and their escapes are both fixed by the
        // test.
        QCOMPARE(server.requests().first().body, body);
    }

    // A tag that is empty after trimming is a failure, unlike an update without fields, which
    // counts as success.
    void aBlankTagSendsNothing()
    {
        FakeHttpServer server;
        QCOMPARE(described(wait(clientAt(server).callTagMethod(QStringLiteral("frappe.desk.doctype.tag.tag.remove_tag"),
                                                               QStringLiteral("Issue"), QStringLiteral("ISS-0042"),
                                                               QStringLiteral(" \n "), QStringLiteral("Untagged")))),
                 QStringLiteral("failure: Empty tag."));
        QCOMPARE(server.requests().size(), 0);
    }

    void formEncode()
    {
        // Letters and digits of any script stay as they are, here "ä", "é" and an Arabic digit,
        // while punctuation and blanks are escaped. An empty pair still gives its "=".
        QCOMPARE(FrappeClient::formEncode({{"dn", "SO-0001 A"}, {"täg", "a&b=c+d/é١"}, {"", ""}}),
                 (QStringList{"dn=SO%2D0001%20A", "täg=a%26b%3Dc%2Bd%2Fé١", "="}));
        // An emoji is neither letter nor digit, so the four bytes of its UTF-8 form are escaped
        // one by one. A character outside the basic plane must not be split into its two UTF-16
        // halves.
        QCOMPARE(FrappeClient::formEncode({{"x", "🙂"}}), QStringList{"x=%F0%9F%99%82"});
        QCOMPARE(FrappeClient::formEncode({}), QStringList());
    }

    void digest()
    {
        FakeHttpServer server;
        server.enqueue(recorded(QStringLiteral("doctypes.json")));
        // Selling, Accounts and Support come first; the other modules follow in an order where
        // capitals precede small letters, which puts "stock" after "Website". The hints appear
        // because both `Issue` and `HD Ticket` are among the names.
        QCOMPARE(wait(clientAt(server).fetchSchemaDigest()),
                 QStringLiteral("DocTypes the user can read, grouped by module:\n"
                                "- **Selling**: Sales Order, Quotation\n"
                                "- **Accounts**: Sales Invoice\n"
                                "- **Support**: Issue\n"
                                "- **Automation**: Assignment Rule\n"
                                "- **Helpdesk**: HD Ticket\n"
                                "- **Other**: Note, ToDo\n"
                                "- **Website**: Website Slideshow\n"
                                "- **stock**: Bin\n\n"
                                "Hints:\n"
                                "- For support tickets / help-desk queries, use the `Issue` DocType.\n"
                                "- For tickets, use the `HD Ticket` DocType (Helpdesk app)."));
        // The names are asked for in one request of at most 200 rows, without child tables and
        // with custom as well as standard DocTypes.
        QCOMPARE(server.requests().first().decodedQuery(),
                 (Items{{"fields", "[\"name\",\"module\"]"},
                        {"filters", "[[\"istable\",\"=\",0],[\"custom\",\"in\",[0,1]]]"},
                        {"limit_page_length", "200"}}));
    }

    void digestShapes_data()
    {
        QTest::addColumn<QJsonArray>("rows");
        QTest::addColumn<QString>("expected");
        // Builds rows named D1 to Dn in one module, so that the length of a single line can be
        // tested.
        const auto module = [](int count) {
            QJsonArray rows;
            for (int i = 1; i <= count; ++i)
                rows.append(QJsonObject{{"name", QStringLiteral("D%1").arg(i)}, {"module", "Stock"}});
            return rows;
        };
        const QString heading = QStringLiteral("DocTypes the user can read, grouped by module:\n");
        // An empty list is a valid answer: the result is the heading with its line break, not a
        // missing digest.
        QTest::newRow("none") << QJsonArray() << heading;
        QTest::newRow("twelve") << module(12)
                                << heading + "- **Stock**: D1, D2, D3, D4, D5, D6, D7, D8, D9, D10, D11, D12";
        // A module shows at most twelve names. The thirteenth is replaced by an ellipsis, while
        // exactly twelve, in the row above, get none.
        QTest::newRow("thirteen") << module(13)
                                  << heading + "- **Stock**: D1, D2, D3, D4, D5, D6, D7, D8, D9, D10, D11, D12, …";
        // A hint is given only for a DocType in the list, so `Issue` is not mentioned here.
        QTest::newRow("one hint") << QJsonArray{QJsonObject{{"name", "HD Ticket"}, {"module", "Helpdesk"}}}
                                  << heading
                + "- **Helpdesk**: HD Ticket\n\nHints:\n- For tickets, use the `HD Ticket` DocType (Helpdesk app).";
    }
    void digestShapes()
    {
        QFETCH(QJsonArray, rows);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(200, QJsonDocument(QJsonObject{{"data", rows}}).toJson()));
        QCOMPARE(wait(clientAt(server).fetchSchemaDigest()), std::optional(expected));
    }

    void digestFailuresAreNone_data()
    {
        QTest::addColumn<FakeResponse>("response");
        // The body would pass as an empty list and give a heading, so it is the status that rules
        // the digest out.
        QTest::newRow("403") << FakeResponse::reply(403, "{\"data\":[]}");
        QTest::newRow("HTML page") << FakeResponse::reply(200, TestData::read("frappe/server-error.html"), "text/html");
        // The rows must be objects; a plain list of names is not read as if it were one.
        QTest::newRow("rows not objects") << FakeResponse::reply(200, "{\"data\":[\"Issue\"]}");
        QTest::newRow("time-out") << stalled();
    }
    void digestFailuresAreNone()
    {
        QFETCH(FakeResponse, response);
        FakeHttpServer server;
        server.enqueue(response);
        FrappeClient client = clientAt(server);
        // The digest is fetched under the `quick` limit, like the thread and the connection test.
        client.limits.quick = 500ms;
        QCOMPARE(wait(client.fetchSchemaDigest()), std::nullopt);
    }

    void transportWarning_data()
    {
        QTest::addColumn<QString>("baseURL");
        QTest::addColumn<bool>("warns");
        QTest::newRow("https") << "https://erp.example" << false;
        QTest::newRow("http") << "http://erp.example" << true;
        // Blanks around the address and the case of the scheme make no difference to the warning.
        QTest::newRow("http, upper case") << " HTTP://ERP.example/ " << true;
        // A private address is still reached over a network, so plain HTTP to it warns like any
        // other.
        QTest::newRow("http on a LAN address") << "http://192.168.1.20:8000" << true;
        QTest::newRow("this machine") << "http://localhost:8000" << false;
        QTest::newRow("this machine, v4") << "http://127.0.0.1:8000" << false;
        QTest::newRow("this machine, v6") << "http://[::1]:8000" << false;
        // Names ending in ".localhost" count as this machine, just like "localhost" and the
        // loopback addresses above.
        QTest::newRow("a site name on this machine") << "http://erp.localhost" << false;
        QTest::newRow("empty") << "" << false;
    }
    void transportWarning()
    {
        QFETCH(QString, baseURL);
        QFETCH(bool, warns);
        // Only the presence of a warning is compared, so its wording can change without touching
        // this test.
        QCOMPARE(FrappeClient::transportWarning(baseURL).has_value(), warns);
    }
};

// QCoreApplication is enough here: the coroutines and sockets need an event loop but no window
// system. The moc output is included because the test class is defined in this source file.
QTEST_GUILESS_MAIN(TestFrappeClient)
#include "tst_frappeclient.moc"
