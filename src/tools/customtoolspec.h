#pragma once

#include "aitooldefinition.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// One HTTP endpoint the user describes so that the model can call it like a built-in tool: what
// the model is told (name, description, parameters) and how the request is made (method, URL,
// header and body templates with "{argument}" placeholders and "{{secret:NAME}}" references to
// keyring items, time-out, the part of a JSON reply to return). Kept in "custom_tools.json", a
// JSON array of these objects under the field names; reading is strict, with no defaults.
struct CustomToolSpec {
    enum class HTTPMethod { get, post, put, patch, delete_ };
    enum class ParamType { string, number, boolean };

    struct Header {
        QUuid id = QUuid::createUuid();
        QString name;  // a header with an empty name is not sent
        QString value;  // may hold placeholders and secret references

        friend bool operator==(const Header &, const Header &) = default;
    };

    struct Parameter {
        QUuid id = QUuid::createUuid();
        QString name;  // the placeholder is "{" + name + "}"
        ParamType type = ParamType::string;
        QString description;
        bool required = true;

        friend bool operator==(const Parameter &, const Parameter &) = default;
    };

    QUuid id = QUuid::createUuid();
    QString name;
    QString description;
    HTTPMethod method = HTTPMethod::get;
    QString urlTemplate;
    QList<Header> headers;
    std::optional<QString> bodyTemplate;  // sent for POST, PUT and PATCH only
    QList<Parameter> parameters;
    qint64 timeoutSeconds = 20;
    std::optional<QString> responseJsonPath;  // a dot path into a JSON reply
    bool enabled = true;

    friend bool operator==(const CustomToolSpec &, const CustomToolSpec &) = default;

    // In picker order; the raw values are "GET", "POST", "PUT", "PATCH", "DELETE".
    static const QList<HTTPMethod> &allMethods();
    static QString rawValue(HTTPMethod method);
    static std::optional<HTTPMethod> methodFromRawValue(const QString &text);
    // In picker order; the raw values are "string", "number", "boolean".
    static const QList<ParamType> &allParamTypes();
    static QString rawValue(ParamType type);
    static std::optional<ParamType> paramTypeFromRawValue(const QString &text);

    // The definition offered to the model: one property per named parameter (a later one of the
    // same name replaces the earlier), the required names in parameter order, nothing trimmed.
    AIToolDefinition toolDefinition() const;
    // What keeps the editor from saving, in a fixed order; empty when the tool may be saved.
    // `existing` holds the names of the other custom tools, `builtins` those of the built-in ones.
    QStringList validate(const QSet<QString> &existing, const QSet<QString> &builtins) const;

    // nullopt when any key is missing, of the wrong type or outside its list of values.
    static std::optional<CustomToolSpec> fromJson(const QJsonValue &value);
    // The whole file as one unit; nullopt when it is not an array or any tool does not read.
    static std::optional<QList<CustomToolSpec>> listFromBytes(const QByteArray &bytes);
};

QJsonObject toJson(const CustomToolSpec &spec);
QJsonArray toJson(const QList<CustomToolSpec> &specs);
