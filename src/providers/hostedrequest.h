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

// Puts `credential` after `prefix` into `header`. A credential no header can carry fails the sink
// with an error naming it (`name`) and gives false: the request must not go out.
bool setCredential(QNetworkRequest &request, const QByteArray &header, const QByteArray &prefix,
                   const QString &credential, const QString &name, EventSink &sink);

// The credential: the workspace proxy's token as a bearer when there is a proxy, else `key`
// (called `keyName`) in the provider's own `keyHeader`. False when it cannot be sent.
bool authorize(QNetworkRequest &request, const std::optional<ProxyOverride> &proxy, const QByteArray &keyHeader,
               const QString &key, const QString &keyName, EventSink &sink);

// What the proxy's token is called in messages.
inline const QString proxyTokenName = QStringLiteral("workspace proxy token");

}  // namespace HostedRequest
