/*
 * Builds the connectors' addresses and requests and runs them through HttpExchange. The pieces
 * chain: apiRoot() gives the root, pathSegment() encodes outside values for the path, endpoint()
 * joins both with a query, request() sets the common headers and policies, and send() adds the
 * credential last and awaits the reply. Bad input shows as an invalid URL, a missing segment or an
 * outcome with a failure, so each result has to be tested before the next step.
 */
#include "connectorhttp.h"

#include "headercredential.h"
#include "logging.h"
#include "threadnetworkaccess.h"
#include "userdefaults.h"

#include <QStringList>

namespace ConnectorHttp {

QString apiRoot(const UserDefaults &defaults, const QString &key, const QString &published)
{
    // Blanks go first, since a blank at the end would hide the slashes from the loop: " root// "
    // becomes "root", and a path that starts with "/" then joins with a single slash.
    QString root = defaults.string(key).value_or(published).trimmed();
    while (root.endsWith(u'/'))
        root.chop(1);
    return root;
}

QUrl endpoint(const QString &root, const QString &path, const QueryItems &query)
{
    QUrl url(root + path, QUrl::StrictMode);
    const bool web = url.scheme() == u"https" || url.scheme() == u"http";
    // Only web addresses: a file or other URL would be read without any server.
    if (root.isEmpty() || !url.isValid() || !web || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return QUrl();
    if (!query.isEmpty()) {
        QStringList items;
        // Encoding each half before joining keeps "&" and "=" inside a value from splitting it:
        // "a&b" goes out as "a%26b".
        for (const auto &[key, value] : query)
            items.append(QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value)));
        url.setQuery(items.join(u'&'), QUrl::StrictMode);
        if (!url.isValid())
            return QUrl();
    }
    return url;
}

std::optional<QString> pathSegment(const QString &value)
{
    // Percent-encoding leaves dots unchanged, so these two have to be refused here; "a/b" needs no
    // such test, as it becomes "a%2Fb".
    if (value == u"." || value == u"..")
        return std::nullopt;
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QNetworkRequest request(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

QCoro::Task<HttpOutcome> send(QPointer<QNetworkAccessManager> network, QNetworkRequest request,
                              ConnectorCredential credential, QByteArray verb, QByteArray body,
                              std::chrono::milliseconds limit, QString service)
{
    // Kept for the log line below, because the request is moved into the exchange before that.
    const QUrl url = request.url();
    const std::optional<QByteArray> value = HeaderCredential::bytes(credential.value);
    if (!value) {
        HttpOutcome refused;
        refused.failure = HeaderCredential::refusal(credential.name);
        co_return refused;
    }
    request.setRawHeader(credential.header, credential.prefix.toLatin1() + *value);
    QPointer<QNetworkAccessManager> manager = network ? network.data() : threadNetworkAccess();
    // The total limit matters beside the idle one: a reply that trickles in would keep resetting
    // an idle timer alone.
    const HttpOutcome outcome = co_await HttpExchange::send(manager, std::move(request), verb, std::move(body),
                                                            {.idleTimeout = limit, .totalTimeout = limit});
    qCDebug(apiLogger).noquote() << service << verb << loggableUrl(url) << "status" << outcome.status << "bytes"
                                 << outcome.body.size() << (outcome.failure ? "failed" : "");
    co_return outcome;
}

}  // namespace ConnectorHttp
