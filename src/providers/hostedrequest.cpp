/*
 * Builds a request in two steps: first the checked address, then the credential. Each step reports
 * its own failure to the sink and tells the caller to stop, so the sink should not be failed again
 * for it.
 */
#include "hostedrequest.h"

#include "headercredential.h"
#include "requestsetuperror.h"

namespace HostedRequest {

std::optional<QNetworkRequest> to(const QString &base, const QUrl &url, bool viaProxy, EventSink &sink)
{
    // The same check of the base serves direct and proxied access; `viaProxy` just selects which
    // error is reported.
    if (!isUsableProxyBase(base) || !url.isValid()) {
        sink.fail(viaProxy ? RequestSetupError::unusableProxy(base) : RequestSetupError::unusableAddress(base));
        return std::nullopt;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

bool setCredential(QNetworkRequest &request, const QByteArray &header, const QByteArray &prefix,
                   const QString &credential, const QString &name, EventSink &sink)
{
    const std::optional<QByteArray> bytes = HeaderCredential::bytes(credential);
    if (!bytes) {
        sink.fail(RequestSetupError::unusableCredential(name));
        return false;
    }
    request.setRawHeader(header, prefix + *bytes);
    return true;
}

bool authorize(QNetworkRequest &request, const std::optional<ProxyOverride> &proxy, const QByteArray &keyHeader,
               const QString &key, const QString &keyName, EventSink &sink)
{
    // A proxy takes precedence: its token is sent and the provider's key is left out of the
    // request.
    if (proxy)
        return setCredential(request, "Authorization", "Bearer ", proxy->token, proxyTokenName, sink);
    // The provider's header takes the bare key, hence the empty prefix.
    return setCredential(request, keyHeader, QByteArray(), key, keyName, sink);
}

}  // namespace HostedRequest
