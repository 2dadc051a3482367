#include "hostedrequest.h"

#include "requestsetuperror.h"

namespace HostedRequest {

std::optional<QNetworkRequest> to(const QString &base, const QUrl &url, bool viaProxy, EventSink &sink)
{
    if (!isUsableProxyBase(base) || !url.isValid()) {
        sink.fail(viaProxy ? RequestSetupError::unusableProxy(base) : RequestSetupError::unusableAddress(base));
        return std::nullopt;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

void authorize(QNetworkRequest &request, const std::optional<ProxyOverride> &proxy, const QByteArray &keyHeader,
               const QByteArray &keyValue)
{
    if (proxy)
        request.setRawHeader("Authorization", "Bearer " + proxy->token.toUtf8());
    else
        request.setRawHeader(keyHeader, keyValue);
}

}  // namespace HostedRequest
