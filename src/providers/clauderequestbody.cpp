/*
 * Turns a chat history, a model name and tool definitions into the JSON for one Messages API call.
 * build() lifts the system messages out into the top-level "system" value, and conversation()
 * turns the rest, in order, into user and assistant messages. The API has no role for tool output,
 * so tool messages travel as blocks inside a user message.
 */
#include "clauderequestbody.h"

#include "jsonfields.h"

#include <QJsonArray>

namespace {

const QString boundaryMarker = QStringLiteral("__SYSTEM_PROMPT_DYNAMIC_BOUNDARY__");

QJsonObject textBlock(const QString &text)
{
    return {{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
}

QJsonObject userMessage(const ChatMessage &message)
{
    // Content may be a plain string or an array of blocks; the array is needed only when images go
    // along with the text.
    if (message.imageAttachments.isEmpty())
        return {{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), message.content}};
    QJsonArray blocks;
    for (const FileAttachment &attachment : message.imageAttachments) {
        const FileAttachment::Image *image = attachment.image();
        // An attachment that is not an image is passed over without a block.
        if (!image)
            continue;
        blocks.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("image")},
            {QStringLiteral("source"),
             QJsonObject{{QStringLiteral("type"), QStringLiteral("base64")},
                         {QStringLiteral("media_type"), image->mimeType},
                         {QStringLiteral("data"), image->base64}}},
        });
    }
    blocks.append(textBlock(message.content));
    return {{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), blocks}};
}

QJsonObject assistantMessage(const ChatMessage &message)
{
    if (!message.toolCalls || message.toolCalls->isEmpty())
        return {{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), message.content}};
    QJsonArray blocks;
    // A turn that only calls tools has no text, and then no text block is written.
    if (!message.content.isEmpty())
        blocks.append(textBlock(message.content));
    for (const AIToolCall &call : *message.toolCalls) {
        // The API takes only an object as input; anything else would refuse the whole history.
        blocks.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("tool_use")},
            {QStringLiteral("id"), call.id},
            {QStringLiteral("name"), call.name},
            {QStringLiteral("input"), JsonFields::objectFromText(call.inputJSON)},
        });
    }
    return {{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), blocks}};
}

// The id ties the result to the tool_use block with the same id that assistantMessage() wrote for
// the call.
QJsonObject toolResult(const ChatMessage &message)
{
    return {{QStringLiteral("type"), QStringLiteral("tool_result")},
            {QStringLiteral("tool_use_id"), message.toolCallId.value_or(QString())},
            {QStringLiteral("content"), message.content}};
}

// Collects consecutive tool messages into one user message, since the API expects the results of
// one assistant turn together in the message that follows it. An assistant turn with two calls,
// two tool messages and a question become assistant, user with two results, user.
QJsonArray conversation(const QList<ChatMessage> &messages)
{
    QJsonArray out;
    QJsonArray results;  // the run of tool messages being collected
    const auto flushResults = [&] {
        if (results.isEmpty())
            return;
        out.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), results}});
        results = QJsonArray();
    };
    for (const ChatMessage &message : messages) {
        // Skipped without a flush, so a system message between two tool messages does not split
        // their run.
        if (message.role == ChatMessage::Role::System)
            continue;
        if (message.role == ChatMessage::Role::Tool) {
            results.append(toolResult(message));
            continue;
        }
        // The collected results must go out before the next message to keep the order of the
        // history.
        flushResults();
        out.append(message.role == ChatMessage::Role::User ? userMessage(message) : assistantMessage(message));
    }
    // A history often ends with tool results, when the model is to go on after its calls; without
    // this last flush they would be lost.
    flushResults();
    return out;
}

}  // namespace

namespace ClaudeRequestBody {

QJsonValue system(const QString &systemText)
{
    // Only the first marker splits the text. What precedes it becomes the fixed part, what follows
    // the changing one, and the marker itself is dropped.
    const qsizetype at = systemText.indexOf(boundaryMarker);
    if (at < 0)
        return systemText;
    const QString fixed = systemText.left(at).trimmed();
    const QString dynamic = systemText.mid(at + boundaryMarker.size()).trimmed();
    QJsonArray blocks;
    if (!fixed.isEmpty()) {
        QJsonObject block = textBlock(fixed);
        // The cache covers the request up to and including the block that carries this mark. The
        // changing text therefore has to come after it, or each new question would miss the cache.
        block.insert(QStringLiteral("cache_control"),
                     QJsonObject{{QStringLiteral("type"), QStringLiteral("ephemeral")}});
        blocks.append(block);
    }
    if (!dynamic.isEmpty())
        blocks.append(textBlock(dynamic));
    return blocks;
}

QJsonObject build(const QString &model, const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools)
{
    // System messages are gathered from the whole history, wherever they stand, and joined with
    // line breaks in their order.
    QStringList systemParts;
    for (const ChatMessage &message : messages) {
        if (message.role == ChatMessage::Role::System)
            systemParts.append(message.content);
    }
    const QString systemText = systemParts.join(QLatin1Char('\n'));

    // ClaudeService hands the answer to a stream parser, so "stream" must stay true. max_tokens is
    // required by the API and cuts off a longer reply.
    QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("max_tokens"), 4096},
        {QStringLiteral("messages"), conversation(messages)},
        {QStringLiteral("stream"), true},
    };
    // Left out when empty, which also keeps the precondition of system().
    if (!systemText.isEmpty())
        body.insert(QStringLiteral("system"), system(systemText));
    if (!tools.isEmpty()) {
        QJsonArray encoded;
        for (const AIToolDefinition &tool : tools)
            encoded.append(toJson(tool));
        body.insert(QStringLiteral("tools"), encoded);
    }
    return body;
}

}  // namespace ClaudeRequestBody
