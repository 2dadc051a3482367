/*
 * Translates the neutral chat history and tool list into one JSON request object. The history is
 * read twice: once for the conversation, where system messages are skipped, and once to collect
 * those system messages into an instruction of their own. Tool results need state across messages,
 * because they are sent by function name and grouped, so the conversation pass remembers the calls
 * it has seen and holds back results until the run ends.
 */
#include "geminirequestbody.h"

#include "jsonfields.h"

#include <QHash>
#include <QJsonArray>

namespace {

QJsonObject textPart(const QString &text)
{
    return {{QStringLiteral("text"), text}};
}

// The text part comes first and is present even when the message is empty, so a user entry has at
// least one part. Attachments that are not images are left out.
QJsonObject userEntry(const ChatMessage &message)
{
    QJsonArray parts{textPart(message.content)};
    for (const FileAttachment &attachment : message.imageAttachments) {
        const FileAttachment::Image *image = attachment.image();
        if (!image)
            continue;
        parts.append(QJsonObject{
            {QStringLiteral("inline_data"),
             QJsonObject{{QStringLiteral("mime_type"), image->mimeType}, {QStringLiteral("data"), image->base64}}},
        });
    }
    return {{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("parts"), parts}};
}

// Empty parts: the message gives no entry at all.
QJsonArray assistantParts(const ChatMessage &message)
{
    QJsonArray parts;
    if (!message.content.isEmpty())
        parts.append(textPart(message.content));
    if (!message.toolCalls)
        return parts;
    for (const AIToolCall &call : *message.toolCalls) {
        // The call ids are ours alone; this wire knows calls only by name.
        QJsonObject part{
            {QStringLiteral("functionCall"),
             QJsonObject{{QStringLiteral("name"), call.name},
                         {QStringLiteral("args"), JsonFields::objectFromText(call.inputJSON)}}},
        };
        // The signature that came with the call goes back beside the functionCall object, not
        // inside it, which is where the stream parser reads it.
        if (call.thinkingSignature)
            part.insert(QStringLiteral("thoughtSignature"), *call.thinkingSignature);
        parts.append(part);
    }
    return parts;
}

// Turns the history into alternating entries. For example, an assistant message with calls a1
// (weather) and a2 (time), two tool results and a user message give four inputs but three entries:
// a model entry with both calls, one user entry with two functionResponse parts named weather and
// time, and a user entry with the text.
QJsonArray contents(const QList<ChatMessage> &messages)
{
    QJsonArray out;
    QJsonArray responses;  // the run of tool results being collected
    // A result answers by function name: the name of the call it answers, found by the call's id.
    QHash<QString, QString> callNames;
    // Closes the current run of tool results as a single user entry. It does nothing for an empty
    // run, so it can be called before each user or assistant message.
    const auto flushResponses = [&] {
        if (responses.isEmpty())
            return;
        out.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("parts"), responses}});
        responses = QJsonArray();
    };
    for (const ChatMessage &message : messages) {
        switch (message.role) {
        // A system message does not close a run of results, so results on both sides of it still
        // share one entry.
        case ChatMessage::Role::System:
            break;  // lifted into the system instruction
        case ChatMessage::Role::Tool: {
            // Without a matching call (older chats used the function name as the id), the id
            // itself is the name.
            QString name = QStringLiteral("tool");
            // A result with no id at all keeps the fallback name "tool".
            if (message.toolCallId)
                name = callNames.value(*message.toolCallId, *message.toolCallId);
            responses.append(QJsonObject{
                {QStringLiteral("functionResponse"),
                 QJsonObject{{QStringLiteral("name"), name},
                             {QStringLiteral("response"), QJsonObject{{QStringLiteral("result"), message.content}}}}},
            });
            break;
        }
        case ChatMessage::Role::User:
            flushResponses();
            out.append(userEntry(message));
            break;
        case ChatMessage::Role::Assistant: {
            // The held results belong before this message; flushing later would place them after
            // the model's next words.
            flushResponses();
            // Names are recorded before later results look them up. If an id occurs again, the
            // newer name replaces the older one, but results already collected keep the name they
            // were given.
            if (message.toolCalls) {
                for (const AIToolCall &call : *message.toolCalls)
                    callNames.insert(call.id, call.name);
            }
            // An assistant message with neither text nor calls adds no entry, though it has still
            // ended the run of results.
            const QJsonArray parts = assistantParts(message);
            if (!parts.isEmpty())
                out.append(
                    QJsonObject{{QStringLiteral("role"), QStringLiteral("model")}, {QStringLiteral("parts"), parts}});
            break;
        }
        }
    }
    // A history often ends with tool results, with no later message to flush them; without this
    // call they would be lost.
    flushResponses();
    return out;
}

}  // namespace

namespace GeminiRequestBody {

QJsonObject functionDeclaration(const AIToolDefinition &tool)
{
    QJsonObject properties;
    // Type and description are what is carried over for each property; a type of "string" becomes
    // "STRING".
    for (const auto &[name, property] : tool.inputSchema.properties) {
        properties.insert(name,
                          QJsonObject{{QStringLiteral("type"), property.type.toUpper()},
                                      {QStringLiteral("description"), property.description}});
    }
    QJsonObject declaration{
        {QStringLiteral("name"), tool.name},
        {QStringLiteral("description"), tool.description},
    };
    // The service refuses an OBJECT with no properties, so a tool without parameters declares none.
    if (!properties.isEmpty()) {
        declaration.insert(
            QStringLiteral("parameters"),
            QJsonObject{{QStringLiteral("type"), QStringLiteral("OBJECT")},
                        {QStringLiteral("properties"), properties},
                        {QStringLiteral("required"), QJsonArray::fromStringList(tool.inputSchema.required)}});
    }
    return declaration;
}

QJsonObject build(const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools)
{
    QJsonObject body{
        {QStringLiteral("contents"), contents(messages)},
        {QStringLiteral("generationConfig"), QJsonObject{{QStringLiteral("maxOutputTokens"), 4096}}},
    };
    QJsonArray systemParts;
    // Several system messages become separate parts of one instruction, in the order of the
    // history.
    for (const ChatMessage &message : messages) {
        if (message.role == ChatMessage::Role::System)
            systemParts.append(textPart(message.content));
    }
    if (!systemParts.isEmpty())
        body.insert(QStringLiteral("systemInstruction"), QJsonObject{{QStringLiteral("parts"), systemParts}});
    // Without tools both keys are left out, rather than sent with empty lists. With tools, the
    // declarations share a single element of the "tools" array.
    if (!tools.isEmpty()) {
        QJsonArray declarations;
        for (const AIToolDefinition &tool : tools)
            declarations.append(functionDeclaration(tool));
        body.insert(QStringLiteral("tools"),
                    QJsonArray{QJsonObject{{QStringLiteral("functionDeclarations"), declarations}}});
        body.insert(QStringLiteral("toolConfig"),
                    QJsonObject{{QStringLiteral("functionCallingConfig"),
                                 QJsonObject{{QStringLiteral("mode"), QStringLiteral("AUTO")}}}});
    }
    return body;
}

}  // namespace GeminiRequestBody
