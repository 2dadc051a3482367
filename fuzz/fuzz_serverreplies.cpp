// What servers send back: the update feed and the versions it names, web pages reduced to text,
// and the connectors' JSON replies written for the model.
#include "airtableconnector.h"
#include "appcast.h"
#include "connectorreply.h"
#include "frappeclient.h"
#include "htmltext.h"
#include "linearconnector.h"
#include "notionconnector.h"
#include "searchresults.h"
#include "updateversion.h"

#include <QJsonDocument>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace {

// Aborting is what makes libFuzzer record the input as a crash and keep it; the line on stderr
// says which rule was broken and, where given, the text that broke it.
[[noreturn]] void fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "property broken: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

// Brings a comparison result down to -1, 0 or 1, so that only the direction counts: 5 gives 1 - 0
// = 1, and -3 gives 0 - 1 = -1.
int sign(int n)
{
    return (n > 0) - (n < 0);
}

void checkFeed(const QByteArray &bytes)
{
    if (const std::optional<Appcast::Release> release = Appcast::newest(bytes)) {
        // A release may come without any link that can be opened; one it has is on the web.
        const QString scheme = release->link.scheme();
        if (!release->link.isEmpty() && scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            fail("a release link of another scheme", release->link.toString());
    }
    // Versions: the input's lines taken pairwise; the order must be one.
    const QStringList versions = QString::fromUtf8(bytes.left(512)).split(QLatin1Char('\n'));
    // The pairs overlap: lines a, b, c give (a, b) and (b, c). At most eight pairs are compared,
    // which bounds the work, and input without a line break is a single element and gives no pair.
    for (qsizetype i = 0; i + 1 < versions.size() && i < 8; ++i) {
        const QString &a = versions[i];
        const QString &b = versions[i + 1];
        if (UpdateVersion::compare(a, a) != 0)
            fail("a version differs from itself", a);
        // Swapping the arguments must turn the sign round: -1 one way needs a positive result the
        // other way, and equal versions give 0 both ways. Sizes are ignored, so -1 against 4
        // passes.
        if (sign(UpdateVersion::compare(a, b)) != -sign(UpdateVersion::compare(b, a)))
            fail("the order of two versions depends on which comes first", a + QLatin1Char('|') + b);
    }
}

void checkHtml(const QByteArray &bytes)
{
    const QString text = plainTextFromHTML(QString::fromUtf8(bytes));
    // One blank between words passes, and so does empty text; a line feed or two blanks in a row
    // anywhere fails.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1String("  ")))
        fail("the page's text is not one line with single blanks");
}

// Works in two stages. The calls whose results are dropped only have to survive arbitrary bytes;
// once the bytes parse as a JSON container, the value is also written out, read back and cut, and
// those results are checked.
void checkReply(const QByteArray &bytes)
{
    (void)FrappeClient::formatResponse(bytes, QStringLiteral("Issues"));
    (void)FrappeClient::htmlToText(QString::fromUtf8(bytes));
    (void)LinearConnector::formatResponse(bytes, QStringLiteral("Issues"));
    (void)AirtableConnector::formatResponse(bytes, QStringLiteral("Records"));
    (void)NotionConnector::normalizeID(QString::fromUtf8(bytes));
    (void)LinearConnector::normalizeIdentifier(QString::fromUtf8(bytes));
    NotionConnector::FetchResult fetched;
    fetched.kind = NotionConnector::FetchResult::Kind::raw;
    fetched.raw = bytes;
    (void)NotionConnector::formatResults(fetched, 12000);
    // A web search reply: each hit as the search tools show it.
    const QJsonObject searchReply = QJsonDocument::fromJson(bytes).object();
    // Bytes that are no JSON object give an empty object above, and a missing list is replaced by
    // an empty one, so such input simply runs no hit through the formatters.
    for (const char *key : {"results", "web", "value"}) {
        for (const QJsonObject &hit :
             SearchResults::objectList(searchReply, QString::fromLatin1(key)).value_or(QList<QJsonObject>())) {
            (void)SearchResults::formatSearchHit(hit, QStringLiteral("url"), QStringLiteral("description"));
            (void)SearchResults::formatBingHit(hit);
        }
    }
    (void)ConnectorReply::excerpt(bytes, 200);
    const std::optional<QJsonValue> value = ConnectorReply::parseContainer(bytes);
    // Input that is not a container is an ordinary outcome, not a failure; the rules below speak
    // only of values that parsed.
    if (!value)
        return;
    // The same result object is used again, now marked as JSON, so that formatResults is run for
    // both kinds on one input.
    fetched.kind = NotionConnector::FetchResult::Kind::json;
    fetched.json = *value;
    (void)NotionConnector::formatResults(fetched, 12000);
    if (value->isObject())
        (void)NotionConnector::plainTitle(value->toObject());
    (void)ConnectorReply::objects(*value);
    const std::optional<QString> pretty = ConnectorReply::pretty(*value);
    if (!pretty)
        fail("an object or array that cannot be written");
    const std::optional<QJsonValue> again = ConnectorReply::parseContainer(pretty->toUtf8());
    // Values are compared rather than text, so the layout may differ from the server's bytes, but
    // no member or element may be lost or altered.
    if (!again || *again != *value)
        fail("a reply written for the model reads back as another value");
    const QString cut = ConnectorReply::cut(*pretty, 100, QStringLiteral("narrow the query"));
    // QString::left returns the whole text when it is shorter, so a reply of 40 characters must be
    // there in full, and one of 5000 must keep its first 100.
    if (!cut.startsWith(pretty->left(100)))
        fail("the cut loses the start of the reply");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkFeed(bytes);
    checkHtml(bytes);
    checkReply(bytes);
    return 0;
}
