/*
 * Starts one streaming call to the Messages API and returns the reading end of a channel. stream()
 * gets the request from startRequest(), adds the API's own headers, and passes it with the body
 * and a parser to StreamingRequest, which takes over the writing end.
 */
#include "claudeservice.h"

#include "clauderequestbody.h"
#include "claudestreamparser.h"
#include "logging.h"
#include "streamingrequest.h"

#include <QJsonDocument>

ClaudeService::ClaudeService(QString apiKey, QString model, QString modelName, std::optional<ProxyOverride> proxy,
                             QString baseURL, ProviderTimeouts timeouts)
    : ProxiedService(std::move(apiKey), std::move(model), std::move(modelName), std::move(proxy), std::move(baseURL),
                     ProviderEndpoints::anthropic, timeouts)
{}

EventStream ClaudeService::stream(const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools)
{
    auto channel = channel::make<AIServiceEvent>();
    EventSink sink = std::move(channel.first);

    std::optional<QNetworkRequest> request = startRequest(QStringLiteral("/v1/messages"), QLatin1String("/anthropic"),
                                                          "x-api-key", QStringLiteral("Claude API key"), sink);
    // startRequest() has been given the sink, so a reason can be reported there; the caller gets a
    // stream in this case too.
    if (!request)
        return std::move(channel.second);
    request->setRawHeader("anthropic-version", "2023-06-01");
    // Goes with the cache_control mark that ClaudeRequestBody::system() puts on the fixed block.
    request->setRawHeader("anthropic-beta", "prompt-caching-2024-07-31");

    const QByteArray body
        = QJsonDocument(ClaudeRequestBody::build(model(), messages, tools)).toJson(QJsonDocument::Compact);
    qCDebug(apiLogger).noquote() << "Claude request:" << privateText(body);

    // The sink is moved away here, so nothing may use it afterwards.
    StreamingRequest::post({*request, body, timeouts()}, std::move(sink), std::make_unique<ClaudeStreamParser>());
    return std::move(channel.second);
}
