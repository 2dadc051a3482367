#pragma once

#include "aiservice.h"
#include "providertimeouts.h"
#include "proxyoverride.h"

#include <QByteArray>
#include <QLatin1String>
#include <QNetworkRequest>
#include <QString>
#include <optional>

// What the clients that go direct with an API key, or through the workspace proxy with its token,
// share: their settings and the start of each request. Immutable, so calls may overlap.
class ProxiedService : public AIService {
public:
    QString modelName() const override
    {
        return m_modelName;
    }

protected:
    // An empty `baseURL` means `publishedRoot`.
    ProxiedService(QString apiKey, QString model, QString modelName, std::optional<ProxyOverride> proxy,
                   QString baseURL, const QString &publishedRoot, ProviderTimeouts timeouts);

    // A request to `path` under the direct root, or under the proxy's base after `proxyPrefix`; the
    // base is used as given, no slash is added or removed. It carries the key in `keyHeader` (called
    // `keyName` when it cannot be sent), or the proxy's token as a bearer. None, with the sink
    // failed, when the address or the credential cannot be used.
    std::optional<QNetworkRequest> startRequest(const QString &path, QLatin1String proxyPrefix,
                                                const QByteArray &keyHeader, const QString &keyName,
                                                EventSink &sink) const;

    const QString &model() const
    {
        return m_model;
    }
    const ProviderTimeouts &timeouts() const
    {
        return m_timeouts;
    }

private:
    const QString m_apiKey;
    const QString m_model;
    const QString m_modelName;
    const std::optional<ProxyOverride> m_proxy;
    const QString m_baseURL;
    const ProviderTimeouts m_timeouts;
};
