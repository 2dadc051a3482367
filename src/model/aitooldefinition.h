#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// One parameter of a tool.
struct AIToolProperty {
    QString type;  // JSON-schema type name: "string" or "integer" in the built-in tools
    QString description;
};

// The JSON-schema object describing a tool's arguments.
struct AIToolParameter {
    QString type = QStringLiteral("object");
    QList<QPair<QString, AIToolProperty>> properties;  // in the builder's order
    QStringList required;
    bool additionalProperties = false;
};

// A tool offered to a model. Encodes to {"name", "description", "input_schema"}.
struct AIToolDefinition {
    QString name;
    QString description;
    AIToolParameter inputSchema;
};

QJsonObject toJson(const AIToolProperty &property);
QJsonObject toJson(const AIToolParameter &parameter);
QJsonObject toJson(const AIToolDefinition &definition);
