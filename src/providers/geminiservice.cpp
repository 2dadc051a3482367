#include "geminiservice.h"

#include "geminirequestbody.h"
#include "geministreamparser.h"
#include "hostedrequest.h"
#include "logging.h"
#include "streamingrequest.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QUrl>

GeminiService::GeminiService(QString apiKey, QString model, QString modelName, std::optional<ProxyOverride> proxy,
                             QString baseURL, ProviderTimeouts timeouts)
    : m_apiKey(std::move(apiKey)),
      m_model(std::move(model)),
      m_modelName(std::move(modelName)),
      m_proxy(std::move(proxy)),
      m_baseURL(baseURL.isEmpty() ? ProviderEndpoints::gemini : std::move(baseURL)),
      m_timeouts(timeouts)
{}

QJsonObject GeminiService::functionDeclaration(const AIToolDefinition &tool)
{
    return GeminiRequestBody::functionDeclaration(tool);
}

EventStream GeminiService::stream(const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools)
{
    auto channel = channel::make<AIServiceEvent>();
    EventSink sink = std::move(channel.first);

    const QString base = m_proxy ? m_proxy->baseURL : m_baseURL;
    // The base is used as given: no slash is added or removed. The model is one path segment,
    // so an unusual id cannot reach another path or the query.
    const QString path = (m_proxy ? QLatin1String("/gemini/v1beta/models/") : QLatin1String("/v1beta/models/"))
        + QString::fromLatin1(QUrl::toPercentEncoding(m_model)) + QLatin1String(":streamGenerateContent?alt=sse");
    const QUrl url(base + path);
    std::optional<QNetworkRequest> request = HostedRequest::to(base, url, m_proxy.has_value(), sink);
    if (!request)
        return std::move(channel.second);
    if (!HostedRequest::authorize(*request, m_proxy, "x-goog-api-key", m_apiKey, QStringLiteral("Gemini API key"),
                                  sink))
        return std::move(channel.second);

    const QByteArray body = QJsonDocument(GeminiRequestBody::build(messages, tools)).toJson(QJsonDocument::Compact);
    qCDebug(apiLogger).noquote()
        << QStringLiteral("Gemini request [%1]: %2").arg(privateText(m_model), privateText(body));

    StreamingRequest::post({*request, body, m_timeouts}, std::move(sink),
                           std::make_unique<GeminiStreamParser>(m_model));
    return std::move(channel.second);
}
