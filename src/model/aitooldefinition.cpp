/*
 * Turns a tool definition into nested JSON objects, each overload handing its inner part to the
 * next: definition, then schema, then property.
 */
#include "aitooldefinition.h"

#include <QJsonArray>

QJsonObject toJson(const AIToolProperty &property)
{
    return {{QStringLiteral("type"), property.type}, {QStringLiteral("description"), property.description}};
}

QJsonObject toJson(const AIToolParameter &parameter)
{
    QJsonObject properties;
    // QJsonObject keeps its keys sorted, so the builder's order is lost here, and a repeated name
    // keeps only its last property.
    for (const auto &[name, property] : parameter.properties)
        properties.insert(name, toJson(property));
    return {{QStringLiteral("type"), parameter.type},
            {QStringLiteral("properties"), properties},
            {QStringLiteral("required"), QJsonArray::fromStringList(parameter.required)},
            {QStringLiteral("additionalProperties"), parameter.additionalProperties}};
}

QJsonObject toJson(const AIToolDefinition &definition)
{
    return {{QStringLiteral("name"), definition.name},
            {QStringLiteral("description"), definition.description},
            {QStringLiteral("input_schema"), toJson(definition.inputSchema)}};
}
