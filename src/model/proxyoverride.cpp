/*
 * Decides whether a workspace's proxy values can be used: from() requires both to be present and
 * leaves the URL check to isUsableProxyBase().
 */
#include "proxyoverride.h"

#include "logging.h"

#include <QHostAddress>
#include <QUrl>

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace

std::optional<ProxyOverride> ProxyOverride::from(const std::optional<QString> &baseURL,
                                                 const std::optional<QString> &token)
{
    if (!baseURL || !token)
        return std::nullopt;
    if (!isUsableProxyBase(*baseURL)) {
        // An empty base URL is passed over silently; other refused values are logged without query
        // or user details.
        if (!baseURL->isEmpty())
            qCWarning(apiLogger).noquote()
                << "Workspace proxy ignored, not an https URL:" << loggableUrl(QUrl(*baseURL));
        return std::nullopt;
    }
    return ProxyOverride{*baseURL, *token};
}

bool isUsableProxyBase(const QString &baseURL)
{
    if (baseURL.trimmed().isEmpty())
        return false;
    const QUrl url(baseURL, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}
