#include "webfetchtool.h"

#include "graphemes.h"
#include "htmltext.h"
#include "httpexchange.h"
#include "logging.h"
#include "toolarguments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr qsizetype kScrapeKeep = 20000;
constexpr qsizetype kDirectKeep = 12000;

const QByteArray kUserAgent = QByteArrayLiteral("Mozilla/5.0 (X11; Linux x86_64; compatible; Velnora/1.0)");

QString cutWithNote(const QString &text, qsizetype keep, const QString &note)
{
    if (text.size() <= keep || Graphemes::count(text) <= keep)
        return text;  // a character is at least one code unit
    return Graphemes::left(text, keep) + u'\n' + note;
}

// UTF-8 when the bytes are valid UTF-8, else ISO 8859-1; the declared charset is not consulted.
QString decodePage(const QByteArray &bytes)
{
    // Validated whole: a decoder would wait for the rest of a sequence cut off at the end. The
    // decoder drops a byte-order mark.
    if (QByteArrayView(bytes).isValidUtf8())
        return QStringDecoder(QStringDecoder::Utf8).decode(bytes);
    return QString::fromLatin1(bytes);
}

// Read as a browser reads what is typed into its address bar: blanks around it dropped, and a
// space, "|", "{" or "^" in it percent-encoded rather than refused.
QUrl webAddress(const QString &text)
{
    return QUrl(text.trimmed(), QUrl::TolerantMode);
}

bool isWebAddress(const QUrl &url)
{
    return (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

}  // namespace

QCoro::Task<QString> webFetchTool(QString inputJSON, QString firecrawlKey, WebServices services)
{
    const std::optional<QString> url = stringArgument(toolArguments(inputJSON), QStringLiteral("url"));
    if (!url || url->trimmed().isEmpty())
        co_return QStringLiteral("Error: missing or invalid 'url' parameter");
    const QUrl address = webAddress(*url);
    if (!address.isValid())
        co_return QStringLiteral("Error fetching ") + *url + QStringLiteral(": The address is not a valid URL.");
    // Only web pages: a file, data or other address is never read, by either road.
    if (!isWebAddress(address))
        co_return QStringLiteral("Error fetching ") + *url
            + QStringLiteral(": Only http and https addresses can be fetched.");
    // A key of blanks counts as set; a failing scrape never falls back to a direct fetch.
    if (!firecrawlKey.isEmpty())
        co_return co_await firecrawlScrape(*url, firecrawlKey, services);
    co_return co_await directFetch(*url, services);
}

QCoro::Task<QString> firecrawlScrape(QString url, QString apiKey, WebServices services)
{
    const QUrl endpoint = WebServices::endpoint(services.firecrawl, QStringLiteral("/v1/scrape"));
    if (!endpoint.isValid())
        co_return QStringLiteral("Error: could not form Firecrawl endpoint");
    std::optional<QNetworkRequest> request = WebServices::keyedRequest(endpoint, "Authorization", "Bearer ", apiKey);
    if (!request)
        co_return WebServices::unusableKeyText(QStringLiteral("Firecrawl API key"));
    request->setRawHeader("Content-Type", "application/json");
    const QJsonObject body{{QStringLiteral("url"), url},
                           {QStringLiteral("formats"), QJsonArray{QStringLiteral("markdown")}}};

    const HttpOutcome outcome
        = co_await HttpExchange::send(services.networkAccess(), *request, "POST",
                                      QJsonDocument(body).toJson(QJsonDocument::Compact), services.limits(30s));
    qCDebug(toolsLogger).noquote() << "web_fetch firecrawl" << loggableUrl(endpoint) << "status" << outcome.status
                                   << "bytes" << outcome.body.size();
    if (outcome.failure)
        co_return QStringLiteral("Error (Firecrawl): ") + *outcome.failure;
    if (!outcome.isSuccess())
        co_return QStringLiteral("Error: Firecrawl returned HTTP ") + QString::number(outcome.status)
            + QStringLiteral(" for ") + url;

    const QJsonDocument document = QJsonDocument::fromJson(outcome.body);
    const QJsonValue markdown
        = document.object().value(QStringLiteral("data")).toObject().value(QStringLiteral("markdown"));
    if (!document.isObject() || !markdown.isString())
        co_return QStringLiteral("Error: unexpected Firecrawl response format");
    co_return cutWithNote(markdown.toString(), kScrapeKeep, QStringLiteral("… (truncated at 20 KB)"));
}

QCoro::Task<QString> directFetch(QString url, WebServices services)
{
    const QUrl address = webAddress(url);
    QNetworkRequest request(address);
    request.setRawHeader("User-Agent", kUserAgent);

    const HttpOutcome outcome
        = co_await HttpExchange::send(services.networkAccess(), request, "GET", QByteArray(), services.limits(15s));
    qCDebug(toolsLogger).noquote() << "web_fetch" << loggableUrl(address) << "status" << outcome.status << "bytes"
                                   << outcome.body.size() << (outcome.truncated ? "cut at the byte cap" : "");
    if (outcome.failure)
        co_return QStringLiteral("Error fetching ") + url + QStringLiteral(": ") + *outcome.failure;
    if (!outcome.isSuccess())
        co_return QStringLiteral("Error: HTTP ") + QString::number(outcome.status) + QStringLiteral(" from ") + url;

    const QString text = plainTextFromHTML(decodePage(outcome.wholeCharacterBody()));
    if (text.isEmpty())
        co_return QStringLiteral("Fetched ") + url + QStringLiteral(" but found no readable text content.");
    co_return cutWithNote(text, kDirectKeep, QStringLiteral("… (truncated at 12 KB)"));
}
