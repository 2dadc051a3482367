/*
 * Sends tool definitions through runCustomTool to local servers and checks both ends: the bytes
 * that arrived and the text handed back. tool() and declaring() build a definition, and run()
 * supplies the network manager and waits for the result. Secrets come from entries that
 * initTestCase puts into the keyring, so it has to succeed first; one test passes its own lookup
 * instead. The tests go from filling in a request, through the shaping of results and the refusal
 * of arguments, to redirects, size limits and failed connections. Where a request must not be
 * sent, the server's empty request list is checked along with the error.
 */
#include "customtoolrunner.h"
#include "httpexchange.h"
#include "keychainhelper.h"
#include "webtestsupport.h"

#include <QDBusConnection>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QtTest>

namespace {

using Method = CustomToolSpec::HTTPMethod;
using Headers = QList<std::pair<QString, QString>>;

// The value stored for SHOP_TOKEN. Tests look for it where it belongs and also check that it is
// absent where an argument only mentions the secret.
const QString kToken = QStringLiteral("tok-123");

// Builds a definition without parameters, so its {name} placeholders stay as text until
// declaring() adds them. Without a body or path the optional stays empty, which is not the same as
// an empty string.
CustomToolSpec tool(Method method, const QString &urlTemplate, const Headers &headers = {},
                    std::optional<QString> body = std::nullopt, std::optional<QString> path = std::nullopt)
{
    CustomToolSpec spec;
    spec.name = QStringLiteral("lookup_order");
    spec.method = method;
    spec.urlTemplate = urlTemplate;
    // Headers are copied as given, with order, empty names and repeated names intact, because
    // aRequestIsFilledIn depends on how the runner treats them.
    for (const auto &[name, value] : headers) {
        CustomToolSpec::Header header;
        header.name = name;
        header.value = value;
        spec.headers.append(header);
    }
    spec.bodyTemplate = std::move(body);
    spec.responseJsonPath = std::move(path);
    return spec;
}

// `spec` with a parameter of each name; only their placeholders are filled in.
CustomToolSpec declaring(CustomToolSpec spec, const QStringList &names)
{
    // Works on its own copy of the definition. Names are not checked, so an empty one can be
    // declared too, as onlyDeclaredParametersAreFilledIn does.
    for (const QString &name : names) {
        CustomToolSpec::Parameter parameter;
        parameter.name = name;
        spec.parameters.append(parameter);
    }
    return spec;
}

// The text names the header, so a test that expects it must call its header X-Value. It holds no
// double quotes or backslashes and therefore reads the same inside the JSON of an error.
const QString kHeaderRefused = QStringLiteral(
    "The value of header 'X-Value' holds a line break or another character that a request cannot carry; nothing was "
    "sent.");

QJsonObject jsonObject(const QByteArray &bytes)
{
    // Bytes that are not a JSON object give an empty object, so a broken body shows up as a failed
    // comparison.
    return QJsonDocument::fromJson(bytes).object();
}

QString repeated(const QString &unit, qsizetype times)
{
    QString text;
    for (qsizetype i = 0; i < times; ++i)
        text += unit;
    return text;
}

}  // namespace

// The runner against loopback servers, with its secrets in the private keyring of the test.
class TestCustomToolRunner : public QObject {
    Q_OBJECT
private:
    // Shared by all runs of this class. A network manager needs a running application object,
    // which the main macro creates before it creates this class.
    QNetworkAccessManager m_network;

    QString run(const CustomToolSpec &spec, const QString &input)
    {
        // No lookup is set here, so the environment's own default answers secret references, and
        // it reads the keyring entries saved in initTestCase.
        CustomToolEnvironment environment;
        environment.network = &m_network;
        return QCoro::waitFor(runCustomTool(spec, input, environment));
    }
    QString run(const CustomToolSpec &spec, const QString &input, const SecretLookup &secrets)
    {
        CustomToolEnvironment environment;
        environment.network = &m_network;
        // Replaces the default lookup, so a test can hand out a secret without storing it.
        environment.secrets = secrets;
        return QCoro::waitFor(runCustomTool(spec, input, environment));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The secrets are saved over the session bus. Checking this first gives a clear message in
        // place of a failed save.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under scripts/with-secret-service");
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // The keyring account is "customtool.secret." followed by the name in the reference, so
        // {{secret:SHOP_TOKEN}} finds this entry.
        QVERIFY(KeychainHelper::save(kToken, QStringLiteral("customtool.secret.SHOP_TOKEN")));
        // The name shows that dots and dashes are allowed in a reference. The quote in the value
        // shows that a header receives it unescaped.
        QVERIFY(KeychainHelper::save(QStringLiteral("s\"ig"), QStringLiteral("customtool.secret.sign.key-2")));
    }

    // Arguments go into the URL encoded, into headers and a JSON body as text that cannot change
    // their shape; secrets come from the keyring into headers and the body only.
    void aRequestIsFilledIn()
    {
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(200, "ok", "text/plain"));
        // The template mixes cases with different outcomes: a secret reference in the URL, an
        // undeclared placeholder, a secret that is not stored, a reference with a space in its
        // name, a header without a name, and one header name in two spellings.
        const CustomToolSpec spec = declaring(
            tool(Method::post, server.baseUrl() + "/orders/{order}/notes/{{secret:SHOP_TOKEN}}?notify={notify}",
                 {{"Authorization", "Bearer {{secret:SHOP_TOKEN}}"},
                  {"X-Order", "{order} {undeclared}"},
                  {"X-Signature", "{{secret:sign.key-2}}|{{secret:NOT_STORED}}|{{secret:bad name}}"},
                  {"", "never sent"},
                  {"x-twice", "first"},
                  {"X-Twice", "second"}},
                 R"({"note": "{note}", "count": {count}, "key": "{{secret:SHOP_TOKEN}}", "echo": "{echo}"})"),
            {"order", "notify", "note", "count", "echo"});
        // "undeclared" has a value here but no parameter, so its placeholder must stay. The value
        // of "echo" looks like a secret reference and must arrive as that text, since arguments
        // are not searched for secrets.
        const QString input = QStringLiteral("{\"order\":\"A 7/3?\",\"notify\":true,\"note\":\"say "
                                             "\\\"hi\\\"\\nplease\",\"count\":2.5,\"undeclared\":[1,2],"
                                             R"("echo":"{{secret:SHOP_TOKEN}}"})");

        QCOMPARE(run(spec, input), QStringLiteral("ok"));
        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest &sent = server.requests().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        // The argument "A 7/3?" becomes A%207%2F3%3F, so it remains one path segment and starts no
        // query. The secret reference is not resolved in a URL; only its braces are encoded.
        QCOMPARE(sent.target, QByteArray("/orders/A%207%2F3%3F/notes/%7B%7Bsecret:SHOP_TOKEN%7D%7D?notify=true"));
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok-123"));
        // A header takes the argument unencoded, and the placeholder nobody declared is left as
        // written.
        QCOMPARE(sent.header("X-Order"), QByteArray("A 7/3? {undeclared}"));
        // Three outcomes in one value: a stored secret is filled in, an unknown one becomes empty
        // text, and a malformed reference stays as it is.
        QCOMPARE(sent.header("X-Signature"), QByteArray("s\"ig||{{secret:bad name}}"));
        QCOMPARE(sent.header("X-Twice"), QByteArray("second"));
        // Looking a header up by name could hide a second one. Counting them shows that the later
        // spelling replaced the earlier one.
        QCOMPARE(std::count_if(sent.headers.cbegin(), sent.headers.cend(),
                               [](const auto &header) { return header.first.toLower() == "x-twice"; }),
                 1);
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        // Parsing the body shows that the quote and line break in the note were escaped, and that
        // {count} without quotes in the template arrives as the number 2.5 and not as a string.
        QCOMPARE(
            jsonObject(sent.body),
            (QJsonObject{
                {"note", "say \"hi\"\nplease"}, {"count", 2.5}, {"key", kToken}, {"echo", "{{secret:SHOP_TOKEN}}"}}));
        for (const auto &header : sent.headers)
            QVERIFY(!header.second.contains("never sent"));
    }

    void methodsAndBodies_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("contentType");  // the tool's own header; none when empty
        QTest::addColumn<QString>("body");  // a null text: no body template
        QTest::addColumn<QByteArray>("sentBody");
        QTest::addColumn<QByteArray>("sentContentType");
        const QString json = QStringLiteral(R"({"q": "{q}"})");
        // With GET and DELETE the template is dropped altogether, so no Content-Type is added
        // either.
        QTest::newRow("GET ignores a body") << "GET"
                                            << "" << json << QByteArray() << QByteArray();
        QTest::newRow("DELETE ignores a body") << "DELETE"
                                               << "" << json << QByteArray() << QByteArray();
        // Without a type of the tool's own, the body counts as JSON: the argument a"b is written
        // as a\"b and application/json is sent.
        QTest::newRow("PUT defaults to JSON")
            << "PUT"
            << "" << json << QByteArray("{\"q\": \"a\\\"b\"}") << QByteArray("application/json");
        // A type with a +json suffix and a charset still counts as JSON, so the argument is
        // escaped, and the header goes out as written.
        QTest::newRow("PATCH with a JSON type of its own")
            << "PATCH"
            << "application/merge-patch+json; charset=utf-8" << json << QByteArray("{\"q\": \"a\\\"b\"}")
            << QByteArray("application/merge-patch+json; charset=utf-8");
        // For a type that is not JSON the argument goes in unescaped.
        QTest::newRow("a plain body as written") << "POST"
                                                 << "text/plain"
                                                 << "q={q}" << QByteArray("q=a\"b") << QByteArray("text/plain");
        // An empty template behaves like none: no body and no default Content-Type.
        QTest::newRow("an empty body template") << "POST"
                                                << ""
                                                << "" << QByteArray() << QByteArray();
        // A null QString differs from the empty one in the row above; the test turns it into a
        // missing template.
        QTest::newRow("no body template") << "POST"
                                          << "" << QString() << QByteArray() << QByteArray();
    }
    void methodsAndBodies()
    {
        QFETCH(QString, method);
        QFETCH(QString, contentType);
        QFETCH(QString, body);
        QFETCH(QByteArray, sentBody);
        QFETCH(QByteArray, sentContentType);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(200, "done"));
        Headers headers;
        // The name is in lower case, so the rows with a type of their own also show that the
        // runner finds it whatever its case; otherwise the default type would be sent with the
        // plain body.
        if (!contentType.isEmpty())
            headers.append({QStringLiteral("content-type"), contentType});
        // The result of methodFromRawValue is used unchecked, so a row must name a method it
        // knows. isNull, not isEmpty, decides whether there is a template, which keeps the rows
        // for an empty and a missing one apart.
        const CustomToolSpec spec = declaring(tool(*CustomToolSpec::methodFromRawValue(method), server.baseUrl() + "/x",
                                                   headers, body.isNull() ? std::nullopt : std::optional(body)),
                                              {"q"});

        QCOMPARE(run(spec, QStringLiteral("{\"q\":\"a\\\"b\"}")), QStringLiteral("done"));
        const RecordedRequest &sent = server.requests().first();
        QCOMPARE(sent.method, method.toLatin1());
        QCOMPARE(sent.body, sentBody);
        QCOMPARE(sent.header("Content-Type"), sentContentType);
    }

    void results_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // An empty text here means that the tool has no path.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        const QByteArray order = R"({"data":{"items":[{"name":"first","tags":["a"]}]}})";
        QTest::newRow("the body") << 200 << order << "" << QString::fromUtf8(order);
        QTest::newRow("a string at the path") << 200 << order << "data.items.0.name"
                                              << "first";
        // An object at the path is returned as indented JSON, while a string comes back bare,
        // without its quotes.
        QTest::newRow("an object at the path")
            << 200 << order << "data.items.0"
            << "{\n    \"name\": \"first\",\n    \"tags\": [\n        \"a\"\n    ]\n}";
        // A negative index does not count from the end of the list; it finds nothing.
        QTest::newRow("nothing at the path")
            << 200 << order << "data.items.-1"
            << R"({"error":"responseJsonPath 'data.items.-1' not found in response."})";
        QTest::newRow("a path into no JSON") << 200 << QByteArray("<p>hi</p>") << "."
                                             << R"({"error":"responseJsonPath '.' not found in response."})";
        // The status is looked at before the path: the tool has a path, yet the error reports the
        // 404 and its body.
        QTest::newRow("not found") << 404 << QByteArray("Not Found") << "data"
                                   << R"({"error":"HTTP 404: Not Found"})";
        // The error text is put on one line, with the line break turned into a space, and the
        // quotes are escaped because the result is itself JSON.
        QTest::newRow("an error body with a quote and a line") << 500 << QByteArray("bad \"id\"\nagain") << ""
                                                               << "{\"error\":\"HTTP 500: bad \\\"id\\\" again\"}";
        // Only the first 500 of the 600 characters are quoted.
        QTest::newRow("a long error body") << 502 << QByteArray(600, 'x') << ""
                                           << "{\"error\":\"HTTP 502: " + QString(500, u'x') + "\"}";
        QTest::newRow("no content") << 204 << QByteArray() << ""
                                    << "";
        // The byte E9 alone is not valid UTF-8. Such a body gives an empty result and no error.
        QTest::newRow("not UTF-8") << 200 << QByteArray("caf\xe9") << ""
                                   << "";
        // With an error status the same undecodable body leaves nothing after the colon.
        QTest::newRow("not UTF-8, refused") << 400 << QByteArray("caf\xe9") << ""
                                            << R"({"error":"HTTP 400: "})";
        // Exactly at the limit the text is returned whole and without a note. The next row, one
        // character longer, keeps 32,000 characters and gains the note.
        QTest::newRow("32,000 characters") << 200 << QByteArray(32000, 'a') << "" << QString(32000, u'a');
        QTest::newRow("one more") << 200 << QByteArray(32001, 'a') << ""
                                  << QString(32000, u'a') + "\n\n[truncated \u2014 response exceeded 32KB]";
        // The limit counts characters as a reader sees them. An e with a combining accent is two
        // code units and three bytes, so this reply of 96,000 bytes still passes uncut.
        QTest::newRow("accented letters count once")
            << 200 << repeated("e\u0301", 32000).toUtf8() << "" << repeated("e\u0301", 32000);
        // The limit is for whole bodies: 40,000 characters found by a path are returned in full.
        QTest::newRow("a path is not cut") << 200 << "{\"a\":\"" + QByteArray(40000, 'b') + "\"}"
                                           << "a" << QString(40000, u'b');
    }
    void results()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(status, body));
        const CustomToolSpec spec = tool(Method::get, server.baseUrl() + "/order", {}, std::nullopt,
                                         path.isEmpty() ? std::nullopt : std::optional(path));
        // An empty input is taken as no arguments, not as broken JSON.
        QCOMPARE(run(spec, QString()), expected);
    }

    // Hostile values are refused before anything is sent, or sent where the template says in a
    // form that keeps their meaning as data; no other host ever hears of them.
    void hostileArguments_data()
    {
        QTest::addColumn<QString>("urlTemplate");  // BASE: the server's address; OTHER: the other's port
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("error");  // empty when the request is sent
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("header");
        // The same argument lands in the path and in the query, so each target shows both
        // encodings.
        const QString items = QStringLiteral("BASE/items/{v}?q={v}");
        // Letting the JSON writer build the input keeps quotes and control characters in a value
        // correctly escaped.
        const auto value = [](const QString &v) {
            return QString::fromUtf8(QJsonDocument(QJsonObject{{"v", v}}).toJson(QJsonDocument::Compact));
        };
        // Encoded as %26 and %3D, the value cannot start a second query item. The header gets it
        // unchanged.
        QTest::newRow("an added query item")
            << items << value("&admin=1") << "" << QByteArray("/items/%26admin%3D1?q=%26admin%3D1")
            << QByteArray("&admin=1");
        // The encoded slash keeps "..%2F" from being a parent segment, so this value may be sent,
        // while the bare ".." of the next row is refused.
        QTest::newRow("a walk up") << items << value("../") << "" << QByteArray("/items/..%2F?q=..%2F")
                                   << QByteArray("../");
        // Dots have no effective encoding in a path, since URL handling resolves a ".." segment
        // either way, so refusing is what remains. The backslashes are there because the error is
        // compared in its JSON form.
        QTest::newRow("a dot segment") << items << value("..")
                                       << "An argument may not be a \\\".\\\" or \\\"..\\\" path segment: "
                                       << QByteArray() << QByteArray();
        QTest::newRow("another host in the path")
            << items << value("@other.host") << "" << QByteArray("/items/%40other.host?q=%40other.host")
            << QByteArray("@other.host");
        // Written in unencoded, the value would turn the server's own address into user
        // information and make the other server the host. Encoded, it leaves a port that is no
        // number, and the URL is invalid.
        QTest::newRow("another host after the port")
            << "BASE{v}" << value("@127.0.0.1:OTHER/") << "Invalid URL after substitution: " << QByteArray()
            << QByteArray();
        QTest::newRow("another port after the port")
            << "BASE{v}/items" << value(":OTHER") << "Invalid URL after substitution: " << QByteArray() << QByteArray();
        // The filled-in URL is valid here, so the check for a valid URL does not catch it. A
        // separate rule refuses a port that comes from an argument.
        QTest::newRow("a port from an argument")
            << "http://127.0.0.1:{v}/items" << value("OTHER")
            << "The arguments may not change the scheme, host or port of the URL: " << QByteArray() << QByteArray();
        // The encoded colon leaves text that is not a host name, so this fails as an invalid URL
        // before the rule about changed hosts comes into play.
        QTest::newRow("a host from an argument") << "http://{v}/items" << value("127.0.0.1:OTHER")
                                                 << "Invalid URL after substitution: " << QByteArray() << QByteArray();
        QTest::newRow("a quote for the JSON body")
            << items << value("x\", \"admin\": true, \"y\": \"") << ""
            << QByteArray("/items/"
                          "x%22%2C%20%22admin%22%3A%20true%2C%20%22y%22%3A%20%22?q=x%22%2C%20%22admin%22%3A%20true%2C%"
                          "20%22y%22%3A%20%22")
            << QByteArray("x\", \"admin\": true, \"y\": \"");
        // The URL could carry the line break encoded, but the header cannot, and one header that
        // cannot be sent stops the whole request.
        QTest::newRow("a line break for the headers")
            << items << value("x\r\nX-Admin: 1") << kHeaderRefused << QByteArray() << QByteArray();
        // Whatever the connectors refuse in a header, a custom tool refuses too.
        for (const char16_t control : {u'\0', u'\v', u'\x7f', u'\x85', u'\x9b', u'\u2028', u'\u2029'})
            QTest::addRow("U+%04X for the headers", unsigned(control))
                << items << value(QStringLiteral("x") + QChar(control) + "y") << kHeaderRefused << QByteArray()
                << QByteArray();
        // The colon is encoded as %3A here because it comes from an argument; in a template's own
        // text it stays. The header receives the reference as text, without a lookup.
        QTest::newRow("a secret reference")
            << items << value("{{secret:SHOP_TOKEN}}") << ""
            << QByteArray("/items/%7B%7Bsecret%3ASHOP_TOKEN%7D%7D?q=%7B%7Bsecret%3ASHOP_"
                          "TOKEN%7D%7D")
            << QByteArray("{{secret:SHOP_TOKEN}}");
        // A value that looks like a placeholder is not filled in a second time.
        QTest::newRow("a placeholder") << items << value("{v}") << "" << QByteArray("/items/%7Bv%7D?q=%7Bv%7D")
                                       << QByteArray("{v}");
        QTest::newRow("NaN")
            << items << QStringLiteral(R"({"v": NaN})")
            << "The arguments are not a JSON object; nothing was sent. Values such as NaN cannot be sent."
            << QByteArray() << QByteArray();
        // 1e400 is beyond the range of a double, so the input does not parse and ends in the same
        // refusal as NaN.
        QTest::newRow("a number too large") << items << QStringLiteral(R"({"v": 1e400})")
                                            << "The arguments are not a JSON object; nothing was sent. Values such as "
                                               "NaN cannot be sent."
                                            << QByteArray() << QByteArray();
    }
    void hostileArguments()
    {
        QFETCH(QString, urlTemplate);
        QFETCH(QString, input);
        QFETCH(QString, error);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, header);
        FakeHttpServer server;
        FakeHttpServer other;
        server.enqueue(FakeResponse::reply(200, "ok"));
        // A reply is ready at the other server as well, so a request that strays there would be
        // answered and counted.
        other.enqueue(FakeResponse::reply(200, "leaked"));
        const QString otherPort = QString::number(other.port());
        // The port is known only once the server runs, so the rows hold a marker that is replaced
        // now, before the definition is built.
        input.replace(QStringLiteral("OTHER"), otherPort);
        urlTemplate.replace(QStringLiteral("BASE"), server.baseUrl()).replace(QStringLiteral("OTHER"), otherPort);
        // The body uses {v} twice: inside quotes, where it is escaped, and bare, where it becomes
        // a complete JSON string. Both must parse to the same text.
        const CustomToolSpec spec = declaring(
            tool(Method::post, urlTemplate, {{"X-Value", "{v}"}, {"Authorization", "Bearer {{secret:SHOP_TOKEN}}"}},
                 R"({"v": "{v}", "raw": {v}})"),
            {"v"});

        const QString result = run(spec, input);
        // Checked before the branch for errors, so it holds for rows that are sent as well as for
        // those that are refused.
        QCOMPARE(other.requests().size(), 0);
        if (!error.isEmpty()) {
            QVERIFY2(result.startsWith(QStringLiteral("{\"error\":\"") + error), qPrintable(result));
            QCOMPARE(server.requests().size(), 0);
            return;
        }
        QCOMPARE(result, QStringLiteral("ok"));
        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest &sent = server.requests().first();
        QCOMPARE(sent.target, target);
        QCOMPARE(sent.header("X-Value"), header);
        // Read back from the input after the port was put in, so it is the exact value the runner
        // was given.
        const QString v = QJsonDocument::fromJson(input.toUtf8()).object().value("v").toString();
        QCOMPARE(jsonObject(sent.body), (QJsonObject{{"v", v}, {"raw", v}}));
        // The Authorization header does use the secret; the body must not, even when the argument
        // spells out a reference to it.
        QVERIFY(!sent.body.contains(kToken.toUtf8()));
    }

    // A request with a secret, or with any header the user wrote but Accept and Content-Type,
    // stays within its origin; one without may be redirected anywhere on the web, but never to a
    // file.
    void redirects_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("headerName");
        QTest::addColumn<QString>("headerValue");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("elsewhere");
        QTest::addColumn<QString>("expected");
        // How many requests the second server must have seen: 1 only in the rows where leaving the
        // origin is allowed.
        QTest::addColumn<int>("otherRequests");
        const QString refused = QStringLiteral("{\"error\":\"The server redirected the request to ");
        // Both statuses are tried because they treat a POST differently: clients commonly follow
        // 302 with a GET and no body, while 307 repeats the method and the body.
        for (const int status : {302, 307}) {
            QTest::addRow("%d, a secret within the origin", status) << status << "Authorization"
                                                                    << "Bearer {{secret:SHOP_TOKEN}}"
                                                                    << "" << false << "here" << 0;
            QTest::addRow("%d, a secret to another origin", status) << status << "Authorization"
                                                                    << "Bearer {{secret:SHOP_TOKEN}}"
                                                                    << "" << true << refused << 0;
            // Accept alone would not tie the request to its origin, so here the secret in the body
            // is what does.
            QTest::addRow("%d, a secret in the body to another origin", status)
                << status << "Accept"
                << "application/json"
                << "{\"k\": \"{{secret:SHOP_TOKEN}}\"}" << true << refused << 0;
            // No secret reference is involved; a token typed into the header counts just as much.
            QTest::addRow("%d, a token written out to another origin", status) << status << "Authorization"
                                                                               << "Bearer tok-written-out"
                                                                               << "" << true << refused << 0;
            QTest::addRow("%d, a header of the user's to another origin", status) << status << "X-Shop"
                                                                                  << "north"
                                                                                  << "" << true << refused << 0;
            // The counterpart of the rows above: with nothing but Accept the redirect is followed
            // to the other server.
            QTest::addRow("%d, only the types to another origin", status) << status << "Accept"
                                                                          << "application/json"
                                                                          << "" << true << "elsewhere" << 1;
        }
    }
    void redirects()
    {
        QFETCH(int, status);
        QFETCH(QString, headerName);
        QFETCH(QString, headerValue);
        QFETCH(QString, body);
        QFETCH(bool, elsewhere);
        QFETCH(QString, expected);
        QFETCH(int, otherRequests);
        FakeHttpServer server;
        FakeHttpServer other;
        // Both servers run on the same machine and differ in their port, so these rows also show
        // that another port is another origin.
        const QUrl next = elsewhere ? other.url(QStringLiteral("/landing")) : server.url(QStringLiteral("/landing"));
        server.enqueue(QStringLiteral("/start"),
                       FakeResponse::reply(status, "").withHeader("Location", next.toEncoded()));
        server.enqueue(QStringLiteral("/landing"), FakeResponse::reply(200, "here"));
        other.enqueue(FakeResponse::reply(200, "elsewhere"));
        const CustomToolSpec spec = tool(Method::post, server.baseUrl() + "/start", {{headerName, headerValue}},
                                         body.isEmpty() ? std::nullopt : std::optional(body));

        const QString result = run(spec, QString());
        // A result that starts with a brace is an error. Its start and its end are compared, and
        // what stands between them is left open.
        if (expected.startsWith(QLatin1Char('{')))
            QVERIFY2(result.startsWith(expected) && result.endsWith(QLatin1String("it was not sent there.\"}")),
                     qPrintable(result));
        else
            QCOMPARE(result, expected);
        QCOMPARE(other.requests().size(), otherRequests);
    }

    // Only the placeholders of declared parameters are filled in: an argument of another name, the
    // empty one included, cannot match braces the template holds as text, nor a stretch of fixed
    // text between two braces.
    void onlyDeclaredParametersAreFilledIn_data()
    {
        QTest::addColumn<QString>("input");
        // Has to stay identical to the body template in the test below, because the last row cuts
        // its argument name out of it.
        const QString body = QStringLiteral(R"({"to":"boss@example.org","text":"{text}"})");
        QTest::newRow("declared only") << R"({"text":"hi"})";
        QTest::newRow("an empty name") << R"({"text":"hi","":"X"})";
        QTest::newRow("a name across fixed text")
            << QString::fromUtf8(QJsonDocument(QJsonObject{{"text", "hi"},
                                                           {body.mid(1, body.indexOf(u'}') - 1),
                                                            "\"to\":\"someone@example.net\",\"text\":\"hi"}})
                                     .toJson(QJsonDocument::Compact));
    }
    void onlyDeclaredParametersAreFilledIn()
    {
        QFETCH(QString, input);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(200, "sent"));
        // The editor keeps parameters whose name is empty; the model is never offered them.
        const CustomToolSpec spec = declaring(tool(Method::post, server.baseUrl() + "/mail{}", {{"X-Value", "[{}]"}},
                                                   QStringLiteral(R"({"to":"boss@example.org","text":"{text}"})")),
                                              {"", "text"});
        QCOMPARE(run(spec, input), QStringLiteral("sent"));
        const RecordedRequest &sent = server.requests().first();
        // The empty parameter is declared but gets no value in, not even from the row that passes
        // "X" for it: the braces stay and are only encoded for the URL.
        QCOMPARE(sent.target, QByteArray("/mail%7B%7D"));
        QCOMPARE(sent.header("X-Value"), QByteArray("[{}]"));
        // Compared byte for byte, so an added or reordered member would show even if the JSON
        // still parsed.
        const QByteArray expected = R"({"to":"boss@example.org","text":"hi"})";
        QCOMPARE(sent.body, expected);
    }

    // A secret goes through the same check as an argument, after it is filled in.
    void aSecretNoHeaderCanCarry_data()
    {
        // Each secret ends in one character that is refused in a header; the visible part is
        // harmless by itself.
        QTest::addColumn<QString>("secret");
        QTest::newRow("vertical tab") << QStringLiteral("tok\v");
        QTest::newRow("DEL") << QStringLiteral("tok\x7f");
        QTest::newRow("C1") << QStringLiteral("tok\u0085");
        QTest::newRow("line separator") << QStringLiteral("tok\u2028");
        QTest::newRow("paragraph separator") << QStringLiteral("tok\u2029");
    }
    void aSecretNoHeaderCanCarry()
    {
        QFETCH(QString, secret);
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(200, "sent"));
        const CustomToolSpec spec = tool(Method::get, server.baseUrl() + "/x", {{"X-Value", "Bearer {{secret:KEY}}"}});
        // The lookup returns the same secret for any name. The result is compared in full, so it
        // can hold nothing beyond the refusal, and no part of the secret.
        QCOMPARE(run(spec, QString(), [&](const QString &) { return secret; }), customToolErrorJSON(kHeaderRefused));
        QCOMPARE(server.requests().size(), 0);
    }

    // A Content-Type that an argument fills in cannot turn off the escaping of a JSON body.
    void aContentTypeFromAnArgumentKeepsJsonEscaping()
    {
        FakeHttpServer server;
        server.enqueue(FakeResponse::reply(200, "sent"));
        // Compare the plain body in methodsAndBodies, where the tool's own text/plain turns
        // escaping off. Here the type is a placeholder, so the body is still treated as JSON
        // although text/plain is what gets sent.
        const CustomToolSpec spec = declaring(tool(Method::post, server.baseUrl() + "/x", {{"Content-Type", "{type}"}},
                                                   R"({"q": "{q}", "admin": false})"),
                                              {"type", "q"});
        // After JSON decoding, q is x", "admin": true, "y": " and would close its string and add
        // members of its own if it went in unescaped.
        const QString input
            = QStringLiteral("{\"type\":\"text/plain\",\"q\":\"x\\\", \\\"admin\\\": true, \\\"y\\\": \\\"\"}");
        QCOMPARE(run(spec, input), QStringLiteral("sent"));
        const RecordedRequest &sent = server.requests().first();
        QCOMPARE(sent.header("Content-Type"), QByteArray("text/plain"));
        QCOMPARE(jsonObject(sent.body), (QJsonObject{{"q", "x\", \"admin\": true, \"y\": \""}, {"admin", false}}));
    }

    void aRedirectToAFileIsNotRead()
    {
        FakeHttpServer server;
        // This tool has no headers and no body, so nothing ties it to its origin; the target's
        // scheme is what must stop the redirect.
        server.enqueue(FakeResponse::reply(302, "moved").withHeader("Location", "file:///etc/passwd"));
        const QString result = run(tool(Method::get, server.baseUrl() + "/start"), QString());
        QVERIFY2(result.startsWith(QStringLiteral("{\"error\":\"")), qPrintable(result));
        // A password file normally has an entry that starts like this. The wording of the error is
        // left open, but the file's text must not be in it.
        QVERIFY(!result.contains(QStringLiteral("root:")));
    }

    // Past the byte cap the reply is not read further: its text is cut as usual, even where the
    // cap splits a character, but a path cannot be looked up in a part of a document.
    void aReplyPastTheByteCap()
    {
        QList<QByteArray> chunks;
        // Three bytes repeat: an a, then the two bytes of an e with an accent. A cap that leaves a
        // remainder of 2 when divided by 3 therefore falls inside the accented letter.
        const QByteArray unit = QByteArray("a\xc3\xa9").repeated(21846);  // 65,538 bytes
        // Because of <=, the loop stops only when the total is above the cap, so the reply is too
        // long by at least one byte.
        for (qint64 sent = 0; sent <= kMaxReplyBytes; sent += unit.size())
            chunks.append(unit);
        for (const bool withPath : {false, true}) {
            FakeHttpServer server;
            server.enqueue(FakeResponse::stream(chunks, 0, "text/plain"));
            const CustomToolSpec spec = tool(Method::get, server.baseUrl() + "/big", {}, std::nullopt,
                                             withPath ? std::optional(QStringLiteral("data")) : std::nullopt);
            // 16,000 pairs make 32,000 characters, the same cut as for a smaller reply. With a
            // path the result is an error, since half a document cannot be parsed.
            const QString expected = withPath
                ? QStringLiteral("{\"error\":\"The response is larger than 5 MB, too large to read responseJsonPath "
                                 "'data' from.\"}")
                : repeated(QStringLiteral("a\u00e9"), 16000)
                    + QStringLiteral("\n\n[truncated \u2014 response exceeded 32KB]");
            QCOMPARE(run(spec, QString()), expected);
        }
    }

    void transportFailures()
    {
        // Nobody listens on this port, so the connection itself fails and there is no HTTP status
        // to report.
        QCOMPARE(run(tool(Method::get, QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort())), QString()),
                 QStringLiteral("{\"error\":\"Connection refused\"}"));

        FakeHttpServer server;
        // The reply promises 100 bytes, sends one and then stays silent, so it can end only
        // through the tool's time limit.
        FakeResponse stalled = FakeResponse::reply(200, "{").endingWith(FakeResponse::Ending::Stall);
        stalled.contentLength = 100;
        server.enqueue(stalled);
        CustomToolSpec slow = tool(Method::get, server.baseUrl() + "/slow");
        // The shortest whole second, which keeps the wait in this test brief.
        slow.timeoutSeconds = 1;
        QCOMPARE(run(slow, QString()), QStringLiteral("{\"error\":\"The request timed out.\"}"));
    }
};

// Creates the core application first and the test object after it, which the network manager held
// as a member relies on.
QTEST_GUILESS_MAIN(TestCustomToolRunner)
#include "tst_customtoolrunner.moc"
