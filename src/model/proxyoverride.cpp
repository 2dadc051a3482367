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
    const QUrl url(*baseURL, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool usable = url.isValid() && !url.isRelative() && !url.host().isEmpty()
        && (scheme == QLatin1String("https")
            || (scheme == QLatin1String("http") && isLoopbackHost(url.host())));
    if (!usable) {
        if (!baseURL->isEmpty())
            qCWarning(apiLogger).noquote() << "Workspace proxy ignored, not an https URL:"
                                           << loggableUrl(url);
        return std::nullopt;
    }
    return ProxyOverride{*baseURL, *token};
}
