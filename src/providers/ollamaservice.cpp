#include "ollamaservice.h"

#include <QJsonArray>

QJsonObject OllamaService::toolJSON(const AIToolDefinition &tool)
{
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
