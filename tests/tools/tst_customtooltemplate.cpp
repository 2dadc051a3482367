/*
 * Checks the text handling around a custom tool's HTTP call, with tables of inputs and exact
 * results. substituteTemplate() fills placeholders and secret references by target,
 * customToolAddress() turns a URL template into an address or an error, extractJSONPath() picks a
 * value out of a response body, and customToolErrorJSON() wraps a message as JSON. Nothing here
 * opens a connection or reads stored secrets: fixedSecret() supplies the one secret the templates
 * may name.
 */
#include "customtoolrunner.h"
#include "customtooltemplate.h"

#include <QJsonDocument>
#include <QtTest>

// QTest keeps table cells as QVariant, so the enum has to be a known metatype before it can be a
// column.
Q_DECLARE_METATYPE(TemplateTarget)

namespace {

// Stops the run on a malformed fixture. An empty object in its place would leave placeholders
// unfilled, and the row would quietly test something else.
QJsonObject arguments(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        qFatal("fixture arguments are not a JSON object: %s", json.constData());
    return document.object();
}

// One stored secret, K; every other name is not stored.
QString fixedSecret(const QString &name)
{
    // A name that is not stored gives a null text, which the template shows as nothing at all.
    return name == QLatin1String("K") ? QStringLiteral("s3cr3t") : QString();
}

}  // namespace

class TestCustomToolTemplate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One pass per template: values encoded for where they go, never scanned again.
    void substitution_data()
    {
        QTest::addColumn<TemplateTarget>("target");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<QString>("expected");
        const auto url = TemplateTarget::url;
        const auto header = TemplateTarget::header;
        const auto body = TemplateTarget::body;
        const auto json = TemplateTarget::jsonBody;

        QTest::newRow("url: a blank and a question mark")
            << url << "/search/{q}" << QByteArray(R"({"q":"a b?c"})") << "/search/a%20b%3Fc";
        // The value's & and = become %26 and %3D, so it stays inside q and the template's page=1
        // remains the only other query item.
        QTest::newRow("url: a value that adds a query item")
            << url << "/find?q={q}&page=1" << QByteArray(R"({"q":"x&admin=1"})") << "/find?q=x%26admin%3D1&page=1";
        // The percent sign is encoded as well: %2e arrives as %252e, so decoding once gives back
        // the argument's own text and not a dot.
        QTest::newRow("url: slashes, at sign, colon and percent")
            << url << "/u/{u}" << QByteArray(R"({"u":"../@other.host:81/%2e"})")
            << "/u/..%2F%40other.host%3A81%2F%252e";
        // Text is encoded from its UTF-8 bytes, so é gives %C3%A9; arrays and objects become
        // compact JSON first. The last number is 2^53 + 1, which a double cannot hold, so it shows
        // that whole numbers do not pass through one.
        QTest::newRow("url: kinds of values")
            << url << "{s} {t} {i} {f} {a} {o} {n} {big}"
            << QByteArray(R"({"s":"é","t":true,"i":3,"f":2.5,"a":[1,2],"o":{"k":"v"},"n":null,"big":9007199254740993})")
            << "%C3%A9 true 3 2.5 %5B1%2C2%5D %7B%22k%22%3A%22v%22%7D null 9007199254740993";
        // K is stored, yet the url target leaves the reference alone, so a secret does not end up
        // in an address.
        QTest::newRow("url: secret references stay text")
            << url << "/{{secret:K}}/{q}" << QByteArray(R"({"q":"x"})") << "/{{secret:K}}/x";
        QTest::newRow("url: a placeholder without an argument stays")
            << url << "/{missing}/{q}" << QByteArray(R"({"q":"x"})") << "/{missing}/x";

        QTest::newRow("header: a secret") << header << "Bearer {{secret:K}}" << QByteArray("{}") << "Bearer s3cr3t";
        QTest::newRow("header: a secret not stored") << header << "{{secret:NONE}}" << QByteArray("{}") << "";
        // A reference needs doubled braces and a name without blanks in or around it. The
        // single-brace form counts as a placeholder at most, and no argument has that name.
        QTest::newRow("header: not references") << header << "{{secret:has space}} {secret:K} {{ secret:K }}"
                                                << QByteArray("{}") << "{{secret:has space}} {secret:K} {{ secret:K }}";
        // The value is put in during the same pass that resolves references. A second scan would
        // turn it into s3cr3t and let an argument ask for a secret.
        QTest::newRow("header: a value that looks like a reference")
            << header << "{q}" << QByteArray(R"({"q":"{{secret:K}}"})") << "{{secret:K}}";
        // {a} becomes the text {b}, which is not filled again: the result is "{b}-B" and not
        // "B-B".
        QTest::newRow("header: a value that looks like another placeholder")
            << header << "{a}-{b}" << QByteArray(R"({"a":"{b}","b":"B"})") << "{b}-B";
        // The first brace is plain text and {a} after it is the placeholder, which gives "{A".
        QTest::newRow("header: a name holding a brace") << header << "{{a}" << QByteArray(R"({"a":"A"})") << "{A";
        QTest::newRow("header: values as they are")
            << header << "{q}" << QByteArray("{\"q\":\"a b\\\"c\"}") << "a b\"c";

        // Unlike the url target, the plain body does not encode the quote, & or = of a value.
        QTest::newRow("body: values as they are")
            << body << "text={q}&n={n}" << QByteArray("{\"q\":\"a\\\"b&c=1\",\"n\":4}") << "text=a\"b&c=1&n=4";
        // Inside a JSON string the template already has the quotes, so the value is escaped but
        // gets none of its own.
        QTest::newRow("json: a quote and a backslash in a string")
            << json << R"({"q": "{q}"})" << QByteArray("{\"q\":\"a\\\"b\\\\c\"}") << "{\"q\": \"a\\\"b\\\\c\"}";
        QTest::newRow("json: line breaks in a string")
            << json << R"({"q": "{q}"})" << QByteArray("{\"q\":\"a\\r\\nb\"}") << "{\"q\": \"a\\r\\nb\"}";
        // Outside a string the text brings its own quotes. Put in bare, 1, "admin": true would add
        // a second member to the object.
        QTest::newRow("json: text outside a string becomes a string")
            << json << R"({"n": {n}})" << QByteArray("{\"n\":\"1, \\\"admin\\\": true\"}")
            << "{\"n\": \"1, \\\"admin\\\": true\"}";
        QTest::newRow("json: values outside a string")
            << json << R"({"n": {n}, "ok": {ok}, "tags": {tags}, "none": {none}})"
            << QByteArray("{\"n\":3,\"ok\":true,\"tags\":[\"a\",\"b\\\"\"],\"none\":null}")
            << "{\"n\": 3, \"ok\": true, \"tags\": [\"a\",\"b\\\"\"], \"none\": null}";
        // The object is written as compact JSON and then escaped like any other text, so the
        // string around it stays whole.
        QTest::newRow("json: an object inside a string")
            << json << R"({"f": "{f}"})" << QByteArray(R"({"f":{"a":"x"}})") << "{\"f\": \"{\\\"a\\\":\\\"x\\\"}\"}";
        // Whether a placeholder is inside a string depends on skipping escaped quotes. The \"
        // before the first {q} does not end the string, so x goes in bare; the second {q} is
        // outside and becomes "x".
        QTest::newRow("json: escaped quotes of the template")
            << json << "{\"a\": \"say \\\"{q}\\\"\", \"b\": {q}}" << QByteArray(R"({"q":"x"})")
            << "{\"a\": \"say \\\"x\\\"\", \"b\": \"x\"}";
        QTest::newRow("json: a key from an argument")
            << json << R"({"{k}": 1})" << QByteArray("{\"k\":\"a\\\",\\\"b\"}") << "{\"a\\\",\\\"b\": 1}";
        // The reference in the template is resolved, while the same characters coming from an
        // argument stay as text.
        QTest::newRow("json: secrets as they are")
            << json << R"({"key": "{{secret:K}}", "q": "{q}"})" << QByteArray(R"({"q":"{{secret:K}}"})")
            << R"({"key": "s3cr3t", "q": "{{secret:K}}"})";
    }
    void substitution()
    {
        QFETCH(TemplateTarget, target);
        QFETCH(QString, text);
        QFETCH(QByteArray, arguments);
        QFETCH(QString, expected);
        // The fetched local variable hides the helper of the same name, hence the leading colons.
        QCOMPARE(substituteTemplate(text, ::arguments(arguments), target, fixedSecret), expected);
    }

    // Where a request may go: the template decides the scheme, host and port, and arguments add
    // no dot segments.
    void address_data()
    {
        QTest::addColumn<QString>("urlTemplate");
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<QString>("expected");  // the encoded URL, or the error message

        // The URL after substitution is appended to each of these messages, so the expected texts
        // show the filled template.
        const QString host = QStringLiteral("The arguments may not change the scheme, host or port of the URL: ");
        const QString dots = QStringLiteral("An argument may not be a \".\" or \"..\" path segment: ");
        const QString web = QStringLiteral("Only http and https URLs can be called: ");
        QTest::newRow("encoded path value") << "https://api.example.com/search/{q}" << QByteArray(R"({"q":"a b?c"})")
                                            << "https://api.example.com/search/a%20b%3Fc";
        // The slashes are encoded, so the whole value is one segment that merely begins with two
        // dots, and it is allowed.
        QTest::newRow("a walk up in one value")
            << "https://api.example.com/files/{p}" << QByteArray(R"({"p":"../../etc/passwd"})")
            << "https://api.example.com/files/..%2F..%2Fetc%2Fpasswd";
        // Here the value alone makes up the segment, which would drop "files" from the path once
        // the URL is resolved.
        QTest::newRow("a value of two dots") << "https://api.example.com/files/{p}/raw" << QByteArray(R"({"p":".."})")
                                             << dots + "https://api.example.com/files/../raw";
        QTest::newRow("a value of one dot")
            << "https://api.example.com/{p}" << QByteArray(R"({"p":"."})") << dots + "https://api.example.com/.";
        // The segment is judged after filling: "." from the argument and "." from the template
        // join to "..".
        QTest::newRow("dots joined to the template's text")
            << "https://api.example.com/{p}./x" << QByteArray(R"({"p":"."})") << dots + "https://api.example.com/../x";
        // "..", followed by ".txt", gives the file name "...txt", which is no dot segment.
        QTest::newRow("dots as a file name part")
            << "https://api.example.com/{p}.txt" << QByteArray(R"({"p":".."})") << "https://api.example.com/...txt";
        QTest::newRow("dots in the query") << "https://api.example.com/x?path={p}" << QByteArray(R"({"p":".."})")
                                           << "https://api.example.com/x?path=..";
        // Dot segments written in the template are accepted and are still there in the encoded
        // URL.
        QTest::newRow("the template's own dots") << "https://api.example.com/v1/../v2/{id}" << QByteArray(R"({"id":7})")
                                                 << "https://api.example.com/v1/../v2/7";
        QTest::newRow("a host from an argument")
            << "https://{host}/x" << QByteArray(R"({"host":"other.host"})") << host + "https://other.host/x";
        // A fixed parent domain is not enough: an argument may not supply part of the host either.
        QTest::newRow("a sub-domain from an argument")
            << "https://{sub}.example.com/x" << QByteArray(R"({"sub":"eu"})") << host + "https://eu.example.com/x";
        QTest::newRow("a port from an argument") << "https://api.example.com:{port}/" << QByteArray(R"({"port":8443})")
                                                 << host + "https://api.example.com:8443/";
        // The @ is encoded, so the template's host does not turn into user info in front of
        // other.host. What remains is not a valid host name, so the URL itself is refused.
        QTest::newRow("user info after the host")
            << "https://api.example.com{p}" << QByteArray(R"({"p":"@other.host"})")
            << "Invalid URL after substitution: https://api.example.com%40other.host";
        QTest::newRow("a file address") << "file:///etc/{f}" << QByteArray(R"({"f":"passwd"})")
                                        << web + "file:///etc/passwd";
        QTest::newRow("a resource address") << "qrc:/{f}" << QByteArray(R"({"f":"main.qml"})") << web + "qrc:/main.qml";
        // http would be allowed, but it comes from an argument, so the row fails with the host
        // message and not the scheme one.
        QTest::newRow("a scheme from an argument")
            << "{scheme}://api.example.com/" << QByteArray(R"({"scheme":"http"})") << host + "http://api.example.com/";
        // An http URL with no host gets the same message as a scheme that is not allowed.
        QTest::newRow("no host") << "http:///{p}" << QByteArray(R"({"p":"x"})") << web + "http:///x";
        QTest::newRow("a blank in the host") << "http://exa mple.com/{p}" << QByteArray(R"({"p":"x"})")
                                             << "Invalid URL after substitution: http://exa mple.com/x";
        QTest::newRow("a secret reference in the URL") << "https://api.example.com/{{secret:K}}" << QByteArray("{}")
                                                       << "https://api.example.com/%7B%7Bsecret:K%7D%7D";
    }
    void address()
    {
        QFETCH(QString, urlTemplate);
        QFETCH(QByteArray, arguments);
        QFETCH(QString, expected);
        const CustomToolAddress address = customToolAddress(urlTemplate, ::arguments(arguments));
        QCOMPARE(address.error ? *address.error : QString::fromLatin1(address.url.toEncoded()), expected);
        // Exactly one of the two is set: an error comes with an empty URL, and a usable URL comes
        // without an error.
        QCOMPARE(address.error.has_value(), address.url.isEmpty());
    }

    void extractPath_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");  // a null text: nothing found
        const QByteArray order = R"({"data":{"items":[{"name":"first"},{"name":"second"}],"count":3,"ratio":2.5,)"
                                 R"("ok":true,"no":false,"none":null}})";
        QTest::newRow("a string without quotes") << order << "data.items.0.name"
                                                 << "first";
        // The index is read as a signed number, so "+1" is 1 and picks the second item.
        QTest::newRow("a signed index") << order << "data.items.+1.name"
                                        << "second";
        // A negative index does not count from the end; it finds nothing.
        QTest::newRow("a negative index") << order << "data.items.-1" << QString();
        QTest::newRow("past the end") << order << "data.items.2" << QString();
        QTest::newRow("a word on an array") << order << "data.items.first" << QString();
        QTest::newRow("a missing key") << order << "data.total" << QString();
        QTest::newRow("into a string") << order << "data.items.0.name.length" << QString();
        QTest::newRow("an integer") << order << "data.count"
                                    << "3";
        QTest::newRow("a fraction") << order << "data.ratio"
                                    << "2.5";
        // Booleans come back as 1 and 0, not as words.
        QTest::newRow("true") << order << "data.ok"
                              << "1";
        QTest::newRow("false") << order << "data.no"
                               << "0";
        // A stored null is a hit with the text "null", unlike a missing key, which gives no value.
        QTest::newRow("null") << order << "data.none"
                              << "null";
        // Empty parts between dots are skipped, so this reads as data, items, 1. Objects and
        // arrays come back as indented JSON.
        QTest::newRow("an object") << order << "..data..items.1."
                                   << "{\n    \"name\": \"second\"\n}";
        // A lone dot has no parts left after skipping, so the whole document is the result.
        QTest::newRow("the whole array") << QByteArray("[10,20]") << "."
                                         << "[\n    10,\n    20\n]";
        QTest::newRow("an index at the top") << QByteArray("[10,20]") << "1"
                                             << "20";
        QTest::newRow("not JSON") << QByteArray("<html>") << "." << QString();
        // A body must be an object or an array; a bare 3 gives nothing, even for the whole
        // document.
        QTest::newRow("a single value") << QByteArray("3") << "." << QString();
    }
    void extractPath()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(extractJSONPath(path, body).value_or(QString()), expected);
        // A null and an empty QString compare equal, so the check above cannot tell "nothing
        // found" from an empty text. This one compares presence.
        QCOMPARE(extractJSONPath(path, body).has_value(), !expected.isNull());
    }

    void errorObject_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quote and line feed") << "say \"hi\"\nnow"
                                             << "{\"error\":\"say \\\"hi\\\" now\"}";
        // The backslash has to be escaped before the quote: a\"b becomes a\\\"b. In the other
        // order, the backslash added for the quote would be doubled too, leaving the quote bare.
        QTest::newRow("backslash first") << "a\\\"b"
                                         << "{\"error\":\"a\\\\\\\"b\"}";
        QTest::newRow("tab and carriage return pass") << "a\tb\rc"
                                                      << "{\"error\":\"a\tb\rc\"}";
    }
    void errorObject()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(customToolErrorJSON(message), expected);
    }
};

QTEST_GUILESS_MAIN(TestCustomToolTemplate)
#include "tst_customtooltemplate.moc"
