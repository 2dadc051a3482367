/*
 * Searches the model hub with a single GET and returns the usable hits. The query is trimmed, the
 * address built and checked, the request sent within the given limits, and the reply decoded and
 * cut to length. A blank query, a bad address, a failed exchange and an unreadable reply all give
 * the same empty list.
 */
#include "modelhubsearch.h"

#include "httpexchange.h"
#include "threadnetworkaccess.h"

#include <QCoroTask>
#include <QNetworkRequest>

const QString ModelHubSearch::defaultBaseURL = QStringLiteral("https://huggingface.co");
const QString ModelHubSearch::pullHost = QStringLiteral("hf.co");

std::optional<QUrl> ModelHubSearch::requestUrl(const QString &hubBaseURL, const QString &query)
{
    QString base = hubBaseURL.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url(base + QStringLiteral("/api/models"), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    const std::pair<const char *, QString> items[] = {
        {"search", query},
        {"filter", QStringLiteral("gguf")},
        {"sort", QStringLiteral("downloads")},
        {"direction", QStringLiteral("-1")},
        {"limit", QString::number(maxHits)},
    };
    QByteArray encoded;
    for (const auto &[name, value] : items) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += name;
        encoded += '=';
        // Encoding each value keeps its characters from splitting the query: "a&b c" becomes
        // "a%26b%20c".
        encoded += QUrl::toPercentEncoding(value);
    }
    url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

// For example, "owner/name" gives "hf.co/owner/name".
QString ModelHubSearch::pullTag(const QString &repositoryId)
{
    return pullHost + QLatin1Char('/') + repositoryId;
}

// The parameters are taken by value because the coroutine is suspended during the exchange, when a
// caller's temporaries may be gone.
QCoro::Task<QList<HFModel>> ModelHubSearch::search(QString query, QString hubBaseURL, Limits limits)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        co_return QList<HFModel>();
    const std::optional<QUrl> url = requestUrl(hubBaseURL, trimmed);
    if (!url)
        co_return QList<HFModel>();
    QNetworkRequest request(*url);
    request.setRawHeader("Accept", "application/json");
    // Manual handling keeps the cookie jar out of it: no stored cookies are sent and none from the
    // reply are kept.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    const HttpOutcome outcome = co_await HttpExchange::send(
        threadNetworkAccess(), request, "GET", QByteArray(),
        {.idleTimeout = limits.idle, .totalTimeout = limits.total, .maxBytes = limits.maxBytes});
    // The status is not judged: only a body that is the list counts.
    if (outcome.failure || outcome.truncated)
        co_return QList<HFModel>();
    std::optional<QList<HFModel>> hits = HFModel::decodeList(outcome.body);
    if (!hits)
        co_return QList<HFModel>();
    // The limit in the query is a request to the server; a longer reply is cut here, keeping its
    // first hits.
    if (hits->size() > maxHits)
        hits->resize(maxHits);
    co_return *hits;
}
