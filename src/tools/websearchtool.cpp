/*
 * Answers a web search through a single service: the first with a key in the order Firecrawl,
 * Brave, Serper, Bing, or the keyless instant-answer service when no key is set. The keyed
 * searches follow one path: form the endpoint, build the request with the key, await and log the
 * exchange, turn a failure or bad status into an error text, then read the hits from the JSON and
 * format at most five. A successful reply without the expected list gives the no-results text, not
 * an error. Arguments are taken by value, so they outlive each wait.
 */
#include "websearchtool.h"

#include "httpexchange.h"
#include "logging.h"
#include "searchresults.h"
#include "toolarguments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <chrono>
#include <utility>

using namespace std::chrono_literals;
using SearchResults::formatBingHit;
using SearchResults::formatSearchHit;
using SearchResults::kMaxHits;
using SearchResults::noResultsText;
using SearchResults::objectList;
using SearchResults::resultsText;

namespace {

// Query items in the order given, each value percent-encoded whole: "&", "=" and "+" inside a
// value never split it or turn into a blank on the server.
QUrl withQuery(QUrl url, const QList<std::pair<QString, QString>> &items)
{
    QUrlQuery query;
    // The value "C++ & Qt" becomes "C%2B%2B%20%26%20Qt". The encoded form is plain ASCII, so
    // fromLatin1 loses nothing.
    for (const auto &[name, value] : items)
        query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    // Replaces any query the URL already had, so all items have to come in one call.
    url.setQuery(query);
    return url;
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QJsonObject> jsonObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The first five entries, formatted; an entry that gives nothing is skipped, not replaced.
template <typename Format>
QStringList hitParts(const QList<QJsonObject> &hits, Format format)
{
    QStringList parts;
    // The index counts entries looked at, not parts made: of seven hits whose second has no title,
    // four parts come back, from entries 0, 2, 3 and 4.
    for (qsizetype i = 0; i < hits.size() && i < kMaxHits; ++i) {
        if (const std::optional<QString> part = format(hits[i]))
            parts.append(*part);
    }
    return parts;
}

// The list of hits inside `outer` (or at the top when `outer` is empty).
std::optional<QList<QJsonObject>> hitList(const QByteArray &body, const QString &outer, const QString &key)
{
    std::optional<QJsonObject> reply = jsonObject(body);
    if (!reply)
        return std::nullopt;
    if (!outer.isEmpty()) {
        const QJsonValue inner = reply->value(outer);
        // A missing outer object arrives as Undefined and ends here as well.
        if (!inner.isObject())
            return std::nullopt;
        reply = inner.toObject();
    }
    // A list that is there but empty comes back empty, not as nullopt; the searches answer both
    // with the no-results text, unless Serper's answer box supplies a part.
    return objectList(*reply, key);
}

// Called before the outcome is tested, so failed exchanges are logged too. In the GET searches the
// URL holds the query text; it is written through loggableUrl, not as it stands.
void logExchange(const char *service, const QUrl &url, const HttpOutcome &outcome)
{
    qCDebug(toolsLogger).noquote() << "web_search" << service << loggableUrl(url) << "status" << outcome.status
                                   << "bytes" << outcome.body.size() << (outcome.failure ? "failed" : "");
}

const QString kHint
    = QStringLiteral(". Add a Brave, Serper, or Bing Search API key in Settings → Tools for better search.");

}  // namespace

QCoro::Task<QString> webSearchTool(QString inputJSON, QString braveKey, QString serperKey, QString bingKey,
                                   QString firecrawlKey, WebServices services)
{
    const std::optional<QString> query = stringArgument(toolArguments(inputJSON), QStringLiteral("query"));
    // Only an absent or non-string query is refused; an empty string goes on to the service.
    if (!query)
        co_return QStringLiteral("Error: missing 'query' parameter");
    // A key of blanks counts as set; only the chosen service is asked.
    if (!firecrawlKey.isEmpty())
        co_return co_await firecrawlSearch(*query, firecrawlKey, services);
    // With several keys set, Brave goes before Serper and Serper before Bing. An error text from
    // the chosen service is returned as it is, without trying the next one.
    if (!braveKey.isEmpty())
        co_return co_await braveSearch(*query, braveKey, services);
    if (!serperKey.isEmpty())
        co_return co_await serperSearch(*query, serperKey, services);
    if (!bingKey.isEmpty())
        co_return co_await bingSearch(*query, bingKey, services);
    co_return co_await instantAnswerSearch(*query, services);
}

QCoro::Task<QString> firecrawlSearch(QString query, QString apiKey, WebServices services)
{
    const QUrl url = WebServices::endpoint(services.firecrawl, QStringLiteral("/v1/search"));
    if (!url.isValid())
        co_return QStringLiteral("Error: could not form Firecrawl search endpoint");
    std::optional<QNetworkRequest> request = WebServices::keyedRequest(url, "Authorization", "Bearer ", apiKey);
    // Has to be tested before *request is used: keyedRequest gives nothing for a key it cannot put
    // into a request.
    if (!request)
        co_return WebServices::unusableKeyText(QStringLiteral("Firecrawl API key"));
    request->setRawHeader("Content-Type", "application/json");
    const QByteArray body = compactJson({{QStringLiteral("query"), query}, {QStringLiteral("limit"), kMaxHits}});

    const HttpOutcome outcome
        = co_await HttpExchange::send(services.networkAccess(), *request, "POST", body, services.limits(20s));
    logExchange("firecrawl", url, outcome);
    // A failure reported by the exchange itself takes precedence over the HTTP status, and each
    // has its own text.
    if (outcome.failure)
        co_return QStringLiteral("Firecrawl search error: ") + *outcome.failure;
    if (!outcome.isSuccess())
        co_return QStringLiteral("Error: Firecrawl search returned HTTP ") + QString::number(outcome.status);
    // The hits sit at the top of Firecrawl's reply under "data", so no outer object is named.
    const std::optional<QList<QJsonObject>> hits = hitList(outcome.body, QString(), QStringLiteral("data"));
    if (!hits)
        co_return noResultsText(query);
    co_return resultsText(query, hitParts(*hits, [](const QJsonObject &hit) {
                              return formatSearchHit(hit, QStringLiteral("url"), QStringLiteral("description"));
                          }));
}

QCoro::Task<QString> braveSearch(QString query, QString apiKey, WebServices services)
{
    QUrl url = WebServices::endpoint(services.brave, QStringLiteral("/res/v1/web/search"));
    if (!url.isValid())
        co_return QStringLiteral("Error: could not form Brave search URL");
    // The count is written out as text here and in bingSearch, so a change of kMaxHits has to be
    // matched in both places; the POST searches send the constant itself.
    url = withQuery(url, {{QStringLiteral("q"), query}, {QStringLiteral("count"), QStringLiteral("5")}});
    // Takes the finished URL, so the query items must be added before this. The key goes into
    // Brave's own header, without the "Bearer " that Firecrawl uses.
    std::optional<QNetworkRequest> request = WebServices::keyedRequest(url, "X-Subscription-Token", {}, apiKey);
    if (!request)
        co_return WebServices::unusableKeyText(QStringLiteral("Brave Search API key"));
    request->setRawHeader("Accept", "application/json");

    const HttpOutcome outcome
        = co_await HttpExchange::send(services.networkAccess(), *request, "GET", QByteArray(), services.limits(15s));
    logExchange("brave", url, outcome);
    if (outcome.failure)
        co_return QStringLiteral("Brave Search error: ") + *outcome.failure;
    if (!outcome.isSuccess())
        co_return QStringLiteral("Error: Brave Search returned HTTP ") + QString::number(outcome.status);
    // Brave nests its hits one level down, as {"web": {"results": [...]}}; a reply without "web"
    // therefore counts as one without results.
    const std::optional<QList<QJsonObject>> hits
        = hitList(outcome.body, QStringLiteral("web"), QStringLiteral("results"));
    if (!hits)
        co_return noResultsText(query);
    co_return resultsText(query, hitParts(*hits, [](const QJsonObject &hit) {
                              return formatSearchHit(hit, QStringLiteral("url"), QStringLiteral("description"));
                          }));
}

QCoro::Task<QString> serperSearch(QString query, QString apiKey, WebServices services)
{
    const QUrl url = WebServices::endpoint(services.serper, QStringLiteral("/search"));
    if (!url.isValid())
        co_return QStringLiteral("Error: could not form Serper search URL");
    std::optional<QNetworkRequest> request = WebServices::keyedRequest(url, "X-API-KEY", {}, apiKey);
    if (!request)
        co_return WebServices::unusableKeyText(QStringLiteral("Serper API key"));
    request->setRawHeader("Content-Type", "application/json");
    // The query travels in a JSON body, where QJsonDocument does the escaping, so withQuery is not
    // needed.
    const QByteArray body = compactJson({{QStringLiteral("q"), query}, {QStringLiteral("num"), kMaxHits}});

    const HttpOutcome outcome
        = co_await HttpExchange::send(services.networkAccess(), *request, "POST", body, services.limits(15s));
    logExchange("serper", url, outcome);
    if (outcome.failure)
        co_return QStringLiteral("Serper search error: ") + *outcome.failure;
    if (!outcome.isSuccess())
        co_return QStringLiteral("Error: Serper returned HTTP ") + QString::number(outcome.status);
    // The reply is parsed here rather than through hitList, because the answer box sits beside the
    // list in the same object and is needed too.
    const std::optional<QJsonObject> reply = jsonObject(outcome.body);
    if (!reply)
        co_return noResultsText(query);
    // Without an "organic" list there are no results, answer box or not.
    const std::optional<QList<QJsonObject>> hits = objectList(*reply, QStringLiteral("organic"));
    if (!hits)
        co_return noResultsText(query);

    QStringList parts;
    const QJsonValue box = reply->value(QStringLiteral("answerBox"));
    // The box is optional: when it is absent or not an object, the hits stand alone.
    if (box.isObject()) {
        const QJsonObject answerBox = box.toObject();
        const QJsonValue answer = answerBox.value(QStringLiteral("answer"));
        const QJsonValue snippet = answerBox.value(QStringLiteral("snippet"));
        // The snippet is used only when "answer" is not a string, so the box adds one part at
        // most.
        if (answer.isString())
            parts.append(QStringLiteral("**Answer:** ") + answer.toString());
        else if (snippet.isString())
            parts.append(QStringLiteral("**Answer:** ") + snippet.toString());
    }
    // The answer box stays first and does not count towards the five hits, so up to six parts can
    // result. With an empty "organic" list the box alone still makes a results text.
    parts += hitParts(*hits, [](const QJsonObject &hit) {
        return formatSearchHit(hit, QStringLiteral("link"), QStringLiteral("snippet"));
    });
    co_return resultsText(query, parts);
}

QCoro::Task<QString> bingSearch(QString query, QString apiKey, WebServices services)
{
    QUrl url = WebServices::endpoint(services.bing, QStringLiteral("/v7.0/search"));
    if (!url.isValid())
        co_return QStringLiteral("Error: could not form Bing search URL");
    // The market is fixed to US English, whatever the language of the query.
    url = withQuery(url,
                    {{QStringLiteral("q"), query},
                     {QStringLiteral("count"), QStringLiteral("5")},
                     {QStringLiteral("mkt"), QStringLiteral("en-US")}});
    std::optional<QNetworkRequest> request = WebServices::keyedRequest(url, "Ocp-Apim-Subscription-Key", {}, apiKey);
    if (!request)
        co_return WebServices::unusableKeyText(QStringLiteral("Bing Search API key"));
    request->setRawHeader("Accept", "application/json");

    const HttpOutcome outcome
        = co_await HttpExchange::send(services.networkAccess(), *request, "GET", QByteArray(), services.limits(15s));
    logExchange("bing", url, outcome);
    if (outcome.failure)
        co_return QStringLiteral("Bing Search error: ") + *outcome.failure;
    if (!outcome.isSuccess())
        co_return QStringLiteral("Error: Bing Search returned HTTP ") + QString::number(outcome.status);
    // Bing's hits are nested as {"webPages": {"value": [...]}}.
    const std::optional<QList<QJsonObject>> hits
        = hitList(outcome.body, QStringLiteral("webPages"), QStringLiteral("value"));
    if (!hits)
        co_return noResultsText(query);
    // formatBingHit knows its member names and can be passed directly; the other services need a
    // lambda to name theirs.
    co_return resultsText(query, hitParts(*hits, formatBingHit));
}

QCoro::Task<QString> instantAnswerSearch(QString query, WebServices services)
{
    QUrl url = WebServices::endpoint(services.instantAnswer, QStringLiteral("/"));
    if (!url.isValid())
        co_return QStringLiteral("Error: could not form search URL");
    // The format must stay "json": a body that jsonObject cannot parse ends in the no-results
    // text.
    url = withQuery(url,
                    {{QStringLiteral("q"), query},
                     {QStringLiteral("format"), QStringLiteral("json")},
                     {QStringLiteral("no_html"), QStringLiteral("1")},
                     {QStringLiteral("skip_disambig"), QStringLiteral("1")}});
    // No key here, so redirects are followed as the network layer allows. The platform
    // client's default idle time-out is a minute; Qt has none of its own.
    const QNetworkRequest request(url);
    const HttpOutcome outcome
        = co_await HttpExchange::send(services.networkAccess(), request, "GET", QByteArray(), services.limits(60s));
    logExchange("instant answer", url, outcome);
    if (outcome.failure)
        co_return QStringLiteral("Search error: ") + *outcome.failure;

    // The status is not looked at: an error page in JSON is read like any reply.
    const std::optional<QJsonObject> reply = jsonObject(outcome.body);
    if (!reply)
        co_return noResultsText(query);
    QStringList lines;
    const QJsonValue abstract = reply->value(QStringLiteral("AbstractText"));
    // An empty text counts as absent. Otherwise a bare "Summary: " label would be shown, and the
    // test for no lines at the end would not catch an empty reply.
    if (abstract.isString() && !abstract.toString().isEmpty())
        lines.append(QStringLiteral("Summary: ") + abstract.toString());
    const QJsonValue answer = reply->value(QStringLiteral("Answer"));
    if (answer.isString() && !answer.toString().isEmpty())
        lines.append(QStringLiteral("Direct answer: ") + answer.toString());
    // A missing list, or one with an entry that is not an object, only leaves out the "Related"
    // line; the summary and answer found so far are kept.
    if (const auto topics = objectList(*reply, QStringLiteral("RelatedTopics"))) {
        QStringList texts;
        // Looks at the first three topics only, and one without "Text" is not replaced: if the
        // second lacks it, the line reads "Related: A | C".
        for (qsizetype i = 0; i < topics->size() && i < 3; ++i) {
            const QJsonValue text = topics->at(i).value(QStringLiteral("Text"));
            if (text.isString())
                texts.append(text.toString());
        }
        if (!texts.isEmpty())
            lines.append(QStringLiteral("Related: ") + texts.join(QStringLiteral(" | ")));
    }
    // The hint about keys is added only here, when the reply was a JSON object but gave no line.
    if (lines.isEmpty())
        co_return noResultsText(query) + kHint;
    // Up to three lines in the order summary, direct answer, related, without the heading that
    // resultsText gives the other searches.
    co_return lines.join(u'\n');
}
