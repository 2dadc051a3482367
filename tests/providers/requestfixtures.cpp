/*
 * Builds ready-made attachments, messages, tool definitions and a dead address for the client
 * tests. Attachments get a new random id on each call, so expected output cannot contain a fixed
 * one.
 */
#include "requestfixtures.h"

#include "fakehttpserver.h"

#include <QUuid>

namespace RequestFixtures {

FileAttachment image(const QString &base64, const QString &mimeType)
{
    return {QUuid::createUuid(), QStringLiteral("picture"), FileAttachment::Image{base64, mimeType}};
}

FileAttachment textFile(const QString &text)
{
    return {QUuid::createUuid(), QStringLiteral("notes.txt"), FileAttachment::Text{text}};
}

ChatMessage toolResultWithoutId(const QString &output)
{
    ChatMessage message = ChatMessage::tool(QString(), output);
    // An empty id would still be a value; resetting it makes the id absent.
    message.toolCallId.reset();
    return message;
}

AIToolDefinition weatherTool()
{
    AIToolDefinition tool;
    tool.name = QStringLiteral("get_weather");
    tool.description = QStringLiteral("Current weather for a city.");
    tool.inputSchema.properties = {
        {QStringLiteral("city"), {QStringLiteral("string"), QStringLiteral("The city name.")}},
        {QStringLiteral("days"), {QStringLiteral("integer"), QStringLiteral("Days ahead.")}},
    };
    tool.inputSchema.required = {QStringLiteral("city")};
    return tool;
}

AIToolDefinition listTool()
{
    AIToolDefinition tool;
    tool.name = QStringLiteral("list_todos");
    tool.description = QStringLiteral("The open to-dos.");
    // Deliberately unlike weatherTool(): another type name here, and "String" with a capital
    // below, so a client's handling of odd schemas shows.
    tool.inputSchema.type = QStringLiteral("dictionary");
    tool.inputSchema.additionalProperties = true;
    tool.inputSchema.properties
        = {{QStringLiteral("status"), {QStringLiteral("String"), QStringLiteral("Open or done.")}}};
    return tool;
}

QString closedBaseUrl()
{
    // The address is read while the server lives; the server is destroyed on return, which leaves
    // the address without a listener.
    FakeHttpServer gone;
    return gone.baseUrl();
}

}  // namespace RequestFixtures
