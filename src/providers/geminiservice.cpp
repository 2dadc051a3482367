/*
 * Starts one streaming call and returns its event stream at once. The sink and the stream are two
 * ends of one channel: setup and the running request write to the sink, the caller reads the
 * stream. The address and credential come first, then the body, then the post.
 */
#include "geminiservice.h"

#include "geminirequestbody.h"
#include "geministreamparser.h"
#include "logging.h"
#include "streamingrequest.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QUrl>

GeminiService::GeminiService(QString apiKey, QString model, QString modelName, std::optional<ProxyOverride> proxy,
                             QString baseURL, ProviderTimeouts timeouts)
    : ProxiedService(std::move(apiKey), std::move(model), std::move(modelName), std::move(proxy), std::move(baseURL),
                     ProviderEndpoints::gemini, timeouts)
{}

QJsonObject GeminiService::functionDeclaration(const AIToolDefinition &tool)
{
    return GeminiRequestBody::functionDeclaration(tool);
}

EventStream GeminiService::stream(const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools)
{
    auto channel = channel::make<AIServiceEvent>();
    EventSink sink = std::move(channel.first);

    // The model is one path segment, so an unusual id cannot reach another path or the query.
    const QString path = QLatin1String("/v1beta/models/") + QString::fromLatin1(QUrl::toPercentEncoding(model()))
        + QLatin1String(":streamGenerateContent?alt=sse");
    std::optional<QNetworkRequest> request
        = startRequest(path, QLatin1String("/gemini"), "x-goog-api-key", QStringLiteral("Gemini API key"), sink);
    // Nothing is posted without a request, yet the caller still gets the reading end of the
    // channel the sink belonged to.
    if (!request)
        return std::move(channel.second);

    const QByteArray body = QJsonDocument(GeminiRequestBody::build(messages, tools)).toJson(QJsonDocument::Compact);
    // The body holds the user's conversation, so it passes through privateText before it is
    // logged.
    qCDebug(apiLogger).noquote()
        << QStringLiteral("Gemini request [%1]: %2").arg(privateText(model()), privateText(body));

    // The sink moves into the request, so nothing may be sent from here afterwards. The parser
    // holds the counts of one response, hence a new one for each call.
    StreamingRequest::post({*request, body, timeouts()}, std::move(sink),
                           std::make_unique<GeminiStreamParser>(model()));
    return std::move(channel.second);
}
