/*
 * Settles which root a hosted provider talks to and prepares its requests. The constructor falls
 * back to the published root if no base URL is given; startRequest() lets a proxy override replace
 * either, then checks the address and adds the credential.
 */
#include "proxiedservice.h"

#include "hostedrequest.h"

#include <QUrl>

ProxiedService::ProxiedService(QString apiKey, QString model, QString modelName, std::optional<ProxyOverride> proxy,
                               QString baseURL, const QString &publishedRoot, ProviderTimeouts timeouts)
    : m_apiKey(std::move(apiKey)),
      m_model(std::move(model)),
      m_modelName(std::move(modelName)),
      m_proxy(std::move(proxy)),
      m_baseURL(baseURL.isEmpty() ? publishedRoot : std::move(baseURL)),
      m_timeouts(timeouts)
{}

std::optional<QNetworkRequest> ProxiedService::startRequest(const QString &path, QLatin1String proxyPrefix,
                                                            const QByteArray &keyHeader, const QString &keyName,
                                                            EventSink &sink) const
{
    const QString base = m_proxy ? m_proxy->baseURL : m_baseURL;
    // The prefix is used just with a proxy: prefix "/p" and path "/chat" give base + "/p/chat",
    // otherwise base + "/chat".
    const QUrl url(base + (m_proxy ? proxyPrefix + path : path));
    std::optional<QNetworkRequest> request = HostedRequest::to(base, url, m_proxy.has_value(), sink);
    if (!request || !HostedRequest::authorize(*request, m_proxy, keyHeader, m_apiKey, keyName, sink))
        return std::nullopt;
    return request;
}
