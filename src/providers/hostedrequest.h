#pragma once

#include "aiservice.h"
#include "proxyoverride.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <optional>

// The start of a hosted backend's streaming request, alike for every provider: the address is
// checked before any credential goes out, the body is JSON, and redirects stay within the origin.
namespace HostedRequest {

// A request to `url`, whose root is `base`. When either is unusable the sink fails with the setup
// error (the proxy's when `viaProxy`) and there is none.
std::optional<QNetworkRequest> to(const QString &base, const QUrl &url, bool viaProxy, EventSink &sink);

// The credential: the workspace proxy's token as a bearer when there is a proxy, else
// `keyValue` in the provider's own `keyHeader`.
void authorize(QNetworkRequest &request, const std::optional<ProxyOverride> &proxy, const QByteArray &keyHeader,
               const QByteArray &keyValue);

}  // namespace HostedRequest
