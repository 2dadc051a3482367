#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

// Filling the templates of a user-defined HTTP tool with the model's arguments and the user's
// secrets. The model's values are outside input: whatever they hold, they must not change where
// the request goes, add headers or reshape a JSON body.

// Where a template is used, which decides how inserted values are written.
enum class TemplateTarget {
    url,  // each value percent-encoded as one URI component; secret references stay text
    header,  // values as they are; secrets resolved
    body,  // values as they are; secrets resolved
    jsonBody,  // values JSON-escaped within a string, as JSON values outside one; secrets resolved
};

// The value of a secret by its NAME; empty when none is stored.
using SecretLookup = std::function<QString(const QString &name)>;
// The keyring item "customtool.secret." + NAME, read on every call; it waits for the keyring.
QString customToolSecret(const QString &name);
// The keyring items of these secrets, read without waiting on the calling thread, as a lookup
// that answers from what was read (empty for any other name).
QCoro::Task<SecretLookup> keyringSecrets(QStringList names);
// The keyring account that holds the secret NAME.
QString customToolSecretAccount(const QString &name);
// Whether a reference "{{secret:NAME}}" can reach NAME: one or more ASCII letters, digits, "_",
// "." or "-".
bool isSecretName(const QString &name);

// The text of one argument: a string as it is, "true" or "false", a number in its shortest
// decimal form (3, 2.5), an array or object as compact JSON, "null" for null.
QString templateArgumentString(const QJsonValue &value);

// One pass from left to right: each "{name}" of an argument and, outside the URL, each
// "{{secret:NAME}}" is replaced once. Inserted text is never scanned again, so a value that looks
// like a placeholder or a reference stays literal. Other braces stay as they are.
QString substituteTemplate(const QString &text, const QJsonObject &arguments, TemplateTarget target,
                           const SecretLookup &secrets = customToolSecret);

// Whether `substituteTemplate` would resolve a secret reference in the text.
bool containsSecretReference(const QString &text);
// The names of the secrets the text refers to, each once, in order.
QStringList secretReferences(const QString &text);

// The request URL of a template filled with the arguments, or the message saying why it may not
// be called: it must parse, use http or https, keep the template's scheme, host and port, and
// get no "." or ".." path segment from an argument.
struct CustomToolAddress {
    QUrl url;
    std::optional<QString> error;
};
CustomToolAddress customToolAddress(const QString &urlTemplate, const QJsonObject &arguments);

// Whether a Content-Type names JSON: "application/json" or a type ending in "+json", with or
// without parameters.
bool isJsonContentType(const QString &contentType);
