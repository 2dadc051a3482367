#include "claudeservice.h"

#include "clauderequestbody.h"
#include "claudestreamparser.h"
#include "hostedrequest.h"
#include "logging.h"
#include "proxyoverride.h"
#include "streamingrequest.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QUrl>

ClaudeService::ClaudeService(QString apiKey, QString model, QString modelName, std::optional<ProxyOverride> proxy,
                             QString baseURL, ProviderTimeouts timeouts)
    : m_apiKey(std::move(apiKey)),
      m_model(std::move(model)),
      m_modelName(std::move(modelName)),
      m_proxy(std::move(proxy)),
      m_baseURL(baseURL.isEmpty() ? ProviderEndpoints::anthropic : std::move(baseURL)),
      m_timeouts(timeouts)
{}

EventStream ClaudeService::stream(const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools)
{
    auto channel = channel::make<AIServiceEvent>();
    EventSink sink = std::move(channel.first);

    const QString base = m_proxy ? m_proxy->baseURL : m_baseURL;
    // The base is used as given: no slash is added or removed.
    const QUrl url(base + (m_proxy ? QLatin1String("/anthropic/v1/messages") : QLatin1String("/v1/messages")));
    std::optional<QNetworkRequest> request = HostedRequest::to(base, url, m_proxy.has_value(), sink);
    if (!request)
        return std::move(channel.second);
    if (!HostedRequest::authorize(*request, m_proxy, "x-api-key", m_apiKey, QStringLiteral("Claude API key"), sink))
        return std::move(channel.second);
    request->setRawHeader("anthropic-version", "2023-06-01");
    request->setRawHeader("anthropic-beta", "prompt-caching-2024-07-31");

    const QByteArray body
        = QJsonDocument(ClaudeRequestBody::build(m_model, messages, tools)).toJson(QJsonDocument::Compact);
    qCDebug(apiLogger).noquote() << "Claude request:" << privateText(body);

    StreamingRequest::post({*request, body, m_timeouts}, std::move(sink), std::make_unique<ClaudeStreamParser>());
    return std::move(channel.second);
}
