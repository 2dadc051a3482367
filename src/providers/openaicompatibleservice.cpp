/*
 * Encodes a conversation and its tools as one streaming chat-completions request. stream() opens a
 * channel, prepares the address and then the credential, and returns the receiving end early if
 * either step fails; the body is built after both have succeeded. StreamingRequest then takes over
 * the sending end together with an OpenAIStreamParser, which fills the channel. messageJSON()
 * picks the encoding by role, with helpers for the user and assistant forms.
 */
#include "openaicompatibleservice.h"

#include "hostedrequest.h"
#include "logging.h"
#include "ollamaservice.h"
#include "openaistreamparser.h"
#include "proxyoverride.h"
#include "streamingrequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QUrl>

namespace {

QJsonObject plainMessage(const QString &role, const QString &content)
{
    return {{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

// Without images the content is a plain string; with images it becomes an array of parts, the text
// first, even if that text is empty.
QJsonObject userMessage(const ChatMessage &message)
{
    if (message.imageAttachments.isEmpty())
        return plainMessage(QStringLiteral("user"), message.content);
    QJsonArray parts{
        QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), message.content}}};
    for (const FileAttachment &attachment : message.imageAttachments) {
        const FileAttachment::Image *image = attachment.image();
        // An attachment that yields no image is left out. If that happens to all of them, the
        // content is still an array, holding just the text part.
        if (!image)
            continue;
        // The data is inserted as it stands, so it must already be base64: type image/png and data
        // AAAA give "data:image/png;base64,AAAA".
        const QString url = QLatin1String("data:") + image->mimeType + QLatin1String(";base64,") + image->base64;
        parts.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("image_url")},
                                 {QStringLiteral("image_url"), QJsonObject{{QStringLiteral("url"), url}}}});
    }
    return {{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), parts}};
}

QJsonObject assistantMessage(const ChatMessage &message)
{
    QJsonObject out = plainMessage(QStringLiteral("assistant"), message.content);
    // An absent list and an empty one are treated alike, so no empty "tool_calls" array is sent.
    if (!message.toolCalls || message.toolCalls->isEmpty())
        return out;
    QJsonArray calls;
    for (const AIToolCall &call : *message.toolCalls) {
        // The arguments travel as JSON text inside a string, not as a nested object: {"a":1} is
        // sent as "{\"a\":1}". The id must match the "tool_call_id" of the tool message that
        // answers the call.
        calls.append(QJsonObject{
            {QStringLiteral("id"), call.id},
            {QStringLiteral("type"), QStringLiteral("function")},
            {QStringLiteral("function"),
             QJsonObject{{QStringLiteral("name"), call.name}, {QStringLiteral("arguments"), call.inputJSON}}},
        });
    }
    out.insert(QStringLiteral("tool_calls"), calls);
    return out;
}

}  // namespace

OpenAICompatibleService::OpenAICompatibleService(QString apiKey, QString baseURL, QString model, QString modelName,
                                                 ProviderTimeouts timeouts, QString keyName)
    : m_apiKey(std::move(apiKey)),
      m_baseURL(std::move(baseURL)),
      m_model(std::move(model)),
      m_modelName(std::move(modelName)),
      m_timeouts(timeouts),
      m_keyName(std::move(keyName))
{}

QJsonObject OpenAICompatibleService::messageJSON(const ChatMessage &message)
{
    switch (message.role) {
    case ChatMessage::Role::System:
        return plainMessage(QStringLiteral("system"), message.content);
    case ChatMessage::Role::User:
        return userMessage(message);
    case ChatMessage::Role::Assistant:
        return assistantMessage(message);
    // A result without a call id is sent with an empty "tool_call_id".
    case ChatMessage::Role::Tool:
        return {{QStringLiteral("role"), QStringLiteral("tool")},
                {QStringLiteral("tool_call_id"), message.toolCallId.value_or(QString())},
                {QStringLiteral("content"), message.content}};
    }
    // Reached just for a role value outside the four cases above; it gives an empty object.
    return {};
}

EventStream OpenAICompatibleService::stream(const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools)
{
    // The sending end is moved out of the pair, while the receiving end stays in `channel.second`
    // and is what all paths below return.
    auto channel = channel::make<AIServiceEvent>();
    EventSink sink = std::move(channel.first);

    // The root may be the workspace proxy's, so it gets the same check before a key goes out.
    const QUrl url(m_baseURL + QLatin1String("/chat/completions"));
    std::optional<QNetworkRequest> request = HostedRequest::to(m_baseURL, url, false, sink);
    if (!request)
        return std::move(channel.second);
    // The key goes out as "Authorization: Bearer" followed by the key; `m_keyName` is there to
    // name it if it cannot be sent.
    if (!HostedRequest::setCredential(*request, "Authorization", "Bearer ", m_apiKey, m_keyName, sink))
        return std::move(channel.second);

    QJsonArray encodedMessages;
    for (const ChatMessage &message : messages)
        encodedMessages.append(messageJSON(message));
    // "include_usage" asks the server to report token counts in the stream, which
    // OpenAIStreamParser turns into a UsageUpdate.
    QJsonObject body{
        {QStringLiteral("model"), m_model},
        {QStringLiteral("messages"), encodedMessages},
        {QStringLiteral("stream"), true},
        {QStringLiteral("stream_options"), QJsonObject{{QStringLiteral("include_usage"), true}}},
    };
    // The "tools" field is left out entirely when there are none. Its entries have the same shape
    // as for the local server, hence the shared encoder.
    if (!tools.isEmpty()) {
        QJsonArray encodedTools;
        for (const AIToolDefinition &tool : tools)
            encodedTools.append(OllamaService::toolJSON(tool));
        body.insert(QStringLiteral("tools"), encodedTools);
    }
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    qCDebug(apiLogger).noquote()
        << QStringLiteral("OpenAI request [%1]: %2").arg(privateText(m_modelName), privateText(bytes));

    // The sink is moved away here and must not be used afterwards. The parser gets the display
    // name for its log, not the model id sent in the body.
    StreamingRequest::post({*request, bytes, m_timeouts}, std::move(sink),
                           std::make_unique<OpenAIStreamParser>(m_modelName));
    return std::move(channel.second);
}
