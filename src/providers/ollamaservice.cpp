/*
 * Carries a conversation to the local server's chat endpoint and hands back the answer as an event
 * stream. stream() checks the address, copies what the chat needs and starts runChat(). That first
 * asks the server whether thinking has to be switched off, then encodes messages and tools into
 * one JSON body and passes request, sink and parser to StreamingRequest. The JSON helpers only
 * convert their argument, so they can be called in any order.
 */
#include "ollamaservice.h"

#include "jsonfields.h"
#include "logging.h"
#include "ollamastreamparser.h"
#include "streamingrequest.h"
#include "versionorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>

namespace {

// Lowest server version that is sent the "think" key; shouldDisableThinking() compares against it.
const QString thinkingFromVersion = QStringLiteral("0.40.0");

QJsonObject plainMessage(const QString &role, const QString &content)
{
    return {{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

QByteArray chatBody(const QString &model, const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools,
                    bool disableThinking)
{
    QJsonArray encodedMessages;
    for (const ChatMessage &message : messages)
        encodedMessages.append(OllamaService::messageJSON(message));
    // Ollama counts num_ctx and num_predict in tokens: the answer may take up to 4096 of a 16384
    // window, which leaves 12288 for messages and tools when it uses them all.
    QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("messages"), encodedMessages},
        {QStringLiteral("stream"), true},
        {QStringLiteral("options"),
         QJsonObject{{QStringLiteral("temperature"), 0},
                     {QStringLiteral("num_ctx"), 16384},
                     {QStringLiteral("num_predict"), 4096}}},
    };
    if (!tools.isEmpty()) {
        QJsonArray encodedTools;
        for (const AIToolDefinition &tool : tools)
            encodedTools.append(OllamaService::toolJSON(tool));
        body.insert(QStringLiteral("tools"), encodedTools);
    }
    // The key goes out as false or not at all; when it is absent the server's own default applies.
    if (disableThinking)
        body.insert(QStringLiteral("think"), false);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

}  // namespace

OllamaService::OllamaService(QString baseURL, QString model, QString modelName, ProviderTimeouts timeouts,
                             OllamaProbeTimeouts probeTimeouts)
    : m_baseURL(std::move(baseURL)),
      m_model(std::move(model)),
      m_modelName(std::move(modelName)),
      m_timeouts(timeouts),
      m_probeTimeouts(probeTimeouts)
{}

QJsonObject OllamaService::toolJSON(const AIToolDefinition &tool)
{
    // QJsonObject keeps its keys sorted, so the properties go out by name and not in the schema's
    // own order.
    QJsonObject properties;
    for (const auto &[name, property] : tool.inputSchema.properties)
        properties.insert(name, toJson(property));
    const QJsonObject parameters{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"), properties},
        {QStringLiteral("required"), QJsonArray::fromStringList(tool.inputSchema.required)},
    };
    return {
        {QStringLiteral("type"), QStringLiteral("function")},
        {QStringLiteral("function"),
         QJsonObject{{QStringLiteral("name"), tool.name},
                     {QStringLiteral("description"), tool.description},
                     {QStringLiteral("parameters"), parameters}}},
    };
}

// The arguments are held as JSON text but go out as a nested object, not as a quoted string. No
// identifier is written, so the order of the calls is what ties results to them.
QJsonObject OllamaService::toolCallJSON(const AIToolCall &call)
{
    return {{QStringLiteral("function"),
             QJsonObject{{QStringLiteral("name"), call.name},
                         {QStringLiteral("arguments"), JsonFields::objectFromText(call.inputJSON)}}}};
}

QJsonObject OllamaService::messageJSON(const ChatMessage &message)
{
    switch (message.role) {
    case ChatMessage::Role::System:
        return plainMessage(QStringLiteral("system"), message.content);
    case ChatMessage::Role::User:
        // Images do not reach the local server.
        return plainMessage(QStringLiteral("user"), message.content);
    case ChatMessage::Role::Assistant: {
        QJsonObject out = plainMessage(QStringLiteral("assistant"), message.content);
        // An absent list and an empty one are treated alike: the message then has no "tool_calls"
        // key.
        if (message.toolCalls && !message.toolCalls->isEmpty()) {
            QJsonArray calls;
            for (const AIToolCall &call : *message.toolCalls)
                calls.append(toolCallJSON(call));
            out.insert(QStringLiteral("tool_calls"), calls);
        }
        return out;
    }
    case ChatMessage::Role::Tool:
        // The server pairs results with calls by their order.
        return plainMessage(QStringLiteral("tool"), message.content);
    }
    return {};
}

// Both probes have to agree before thinking is disabled, and the version is asked only when the
// capabilities name "thinking", which saves a request for other models. A failed probe counts as
// no, so the chat still goes out, without the key. With the default limits the two can delay the
// chat by about 5 + 2 = 7 seconds.
QCoro::Task<bool> OllamaService::shouldDisableThinking(QString model, QString baseURL, OllamaProbeTimeouts timeouts)
{
    const std::optional<QStringList> capabilities = co_await OllamaProbes::capabilities(model, baseURL, timeouts);
    if (!capabilities || !capabilities->contains(QLatin1String("thinking")))
        co_return false;
    const std::optional<QString> version = co_await OllamaProbes::serverVersion(baseURL, timeouts);
    if (!version)
        co_return false;
    co_return VersionOrder::isAtLeast(*version, thinkingFromVersion);
}

EventStream OllamaService::stream(const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools)
{
    auto channel = channel::make<AIServiceEvent>();
    EventSink sink = std::move(channel.first);

    const std::optional<QUrl> url = OllamaProbes::endpoint(m_baseURL, QStringLiteral("/api/chat"));
    // A bad address is reported through the stream like a later failure, so callers handle errors
    // in one place.
    if (!url) {
        sink.fail(OllamaError::invalidURL(m_baseURL));
        return std::move(channel.second);
    }
    // Detached: it owns its copies and ends the stream itself.
    auto task = runChat(Chat{m_baseURL, m_model, *url, messages, tools, m_timeouts, m_probeTimeouts}, std::move(sink));
    Q_UNUSED(task);
    return std::move(channel.second);
}

QCoro::Task<void> OllamaService::runChat(Chat chat, EventSink sink)
{
    try {
        const bool disableThinking = co_await shouldDisableThinking(chat.model, chat.baseURL, chat.probeTimeouts);
        const QByteArray body = chatBody(chat.model, chat.messages, chat.tools, disableThinking);
        qCDebug(apiLogger).noquote()
            << QStringLiteral("Ollama request [%1]: %2").arg(privateText(chat.model), privateText(body));

        QNetworkRequest request(chat.url);
        request.setRawHeader("Content-Type", "application/json");
        // From here StreamingRequest holds the sink and the parser. Its work is not awaited, so
        // this coroutine can end while the answer is still coming in.
        StreamingRequest::post({request, body, chat.timeouts}, std::move(sink),
                               std::make_unique<OllamaStreamParser>(chat.model));
    } catch (...) {
        sink.fail(std::current_exception());
    }
}
