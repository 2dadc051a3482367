/*
 * Converts tool definitions to and from JSON, checks edited ones, and derives the schema shown to
 * the model. Two tables pair the enum values with their texts, and the lookups in both directions
 * as well as the picker lists go through them. Reading runs from listFromBytes through fromJson to
 * the header and parameter readers, and one failure at any depth gives up the whole list. Writing
 * mirrors it through the toJson overloads, so a key changed on one side must change on the other.
 * Reading does not call validate, so a definition that loads may still break the rules checked
 * there.
 */
#include "customtoolspec.h"

#include "graphemes.h"
#include "jsoncoding.h"
#include "jsonobjectreader.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace {

// The messages in validate spell these limits out as text, so a changed number has to be changed
// there too.
constexpr qsizetype kMaxNameLength = 64;
constexpr qint64 kMinTimeout = 1;
constexpr qint64 kMaxTimeout = 120;

// The one place that ties a method to its text. Entry order is what allMethods returns, and the
// texts are both stored in the JSON and sent as the request's verb, so rewording one makes files
// already saved unreadable.
const QList<std::pair<CustomToolSpec::HTTPMethod, QString>> &methodTable()
{
    using M = CustomToolSpec::HTTPMethod;
    static const QList<std::pair<M, QString>> table{
        {M::get, QStringLiteral("GET")},     {M::post, QStringLiteral("POST")},      {M::put, QStringLiteral("PUT")},
        {M::patch, QStringLiteral("PATCH")}, {M::delete_, QStringLiteral("DELETE")},
    };
    return table;
}

const QList<std::pair<CustomToolSpec::ParamType, QString>> &paramTypeTable()
{
    using T = CustomToolSpec::ParamType;
    static const QList<std::pair<T, QString>> table{
        {T::string, QStringLiteral("string")},
        {T::number, QStringLiteral("number")},
        {T::boolean, QStringLiteral("boolean")},
    };
    return table;
}

template <typename E>
QList<E> casesOf(const QList<std::pair<E, QString>> &table)
{
    QList<E> cases;
    for (const auto &[value, raw] : table)
        cases.append(value);
    return cases;
}

// A value without a table entry gives a null string, not an error, so a new enumerator needs its
// entry in the table at the same time.
template <typename E>
QString rawOf(const QList<std::pair<E, QString>> &table, E value)
{
    for (const auto &[candidate, raw] : table) {
        if (candidate == value)
            return raw;
    }
    return {};
}

// The match is exact and case-sensitive: "GET" is found, while "get" or "GET " gives nullopt and
// so makes the definition that holds it unreadable.
template <typename E>
std::optional<E> caseOf(const QList<std::pair<E, QString>> &table, const QString &text)
{
    for (const auto &[value, raw] : table) {
        if (raw == text)
            return value;
    }
    return std::nullopt;
}

bool matchesWhole(const QString &text, const char *pattern)
{
    // Without the anchors a partial match would do: "my-tool" would pass the tool name pattern on
    // its leading "my". The anchored form also refuses a trailing line feed.
    const QRegularExpression expression(QRegularExpression::anchoredPattern(QLatin1String(pattern)));
    return expression.match(text).hasMatch();
}

std::optional<CustomToolSpec::Header> headerFromJson(const QJsonValue &value)
{
    JsonObjectReader reader(value);
    CustomToolSpec::Header header;
    header.id = reader.uuid(QStringLiteral("id"));
    header.name = reader.string(QStringLiteral("name"));
    header.value = reader.string(QStringLiteral("value"));
    // Asked once after the last read, so this single check covers all three keys.
    return reader.ok() ? std::optional(header) : std::nullopt;
}

std::optional<CustomToolSpec::Parameter> parameterFromJson(const QJsonValue &value)
{
    JsonObjectReader reader(value);
    CustomToolSpec::Parameter parameter;
    parameter.id = reader.uuid(QStringLiteral("id"));
    parameter.name = reader.string(QStringLiteral("name"));
    const auto type = CustomToolSpec::paramTypeFromRawValue(reader.string(QStringLiteral("type")));
    parameter.description = reader.string(QStringLiteral("description"));
    parameter.required = reader.boolean(QStringLiteral("required"));
    // The reader can only vouch that "type" is a string. A word outside the table, such as
    // "integer", shows up as an empty `type` and needs its own test.
    if (!reader.ok() || !type)
        return std::nullopt;
    parameter.type = *type;
    return parameter;
}

// Every element read by `read`; nullopt as soon as one does not.
template <typename T, typename Read>
std::optional<QList<T>> listOf(const QJsonArray &array, Read read)
{
    // An empty array gives an empty list, which is a success and distinct from nullopt.
    QList<T> list;
    for (const QJsonValue &element : array) {
        std::optional<T> item = read(element);
        if (!item)
            return std::nullopt;
        list.append(std::move(*item));
    }
    return list;
}

QJsonObject toJson(const CustomToolSpec::Header &header)
{
    return {{QStringLiteral("id"), JsonObjectReader::uuidText(header.id)},
            {QStringLiteral("name"), header.name},
            {QStringLiteral("value"), header.value}};
}

QJsonObject toJson(const CustomToolSpec::Parameter &parameter)
{
    return {{QStringLiteral("id"), JsonObjectReader::uuidText(parameter.id)},
            {QStringLiteral("name"), parameter.name},
            {QStringLiteral("type"), CustomToolSpec::rawValue(parameter.type)},
            {QStringLiteral("description"), parameter.description},
            {QStringLiteral("required"), parameter.required}};
}

}  // namespace

const QList<CustomToolSpec::HTTPMethod> &CustomToolSpec::allMethods()
{
    // Built from the table on the first call and kept for the life of the process, so the returned
    // reference stays valid.
    static const QList<HTTPMethod> all = casesOf(methodTable());
    return all;
}

QString CustomToolSpec::rawValue(HTTPMethod method)
{
    return rawOf(methodTable(), method);
}

std::optional<CustomToolSpec::HTTPMethod> CustomToolSpec::methodFromRawValue(const QString &text)
{
    return caseOf(methodTable(), text);
}

const QList<CustomToolSpec::ParamType> &CustomToolSpec::allParamTypes()
{
    static const QList<ParamType> all = casesOf(paramTypeTable());
    return all;
}

QString CustomToolSpec::rawValue(ParamType type)
{
    return rawOf(paramTypeTable(), type);
}

std::optional<CustomToolSpec::ParamType> CustomToolSpec::paramTypeFromRawValue(const QString &text)
{
    return caseOf(paramTypeTable(), text);
}

AIToolDefinition CustomToolSpec::toolDefinition() const
{
    AIToolParameter schema;
    for (const Parameter &parameter : parameters) {
        // A parameter without a name has no usable placeholder, and the runner drops it from the
        // arguments as well.
        if (parameter.name.isEmpty())
            continue;
        const AIToolProperty property{rawValue(parameter.type), parameter.description};
        auto known = std::find_if(schema.properties.begin(), schema.properties.end(),
                                  [&](const auto &entry) { return entry.first == parameter.name; });
        // Replacing in place keeps the first position: parameters a, b, a give the properties a,
        // b, with a described by the third entry.
        if (known != schema.properties.end())
            known->second = property;
        else
            schema.properties.append({parameter.name, property});
        if (parameter.required)
            schema.required.append(parameter.name);
    }
    return AIToolDefinition{name, description, schema};
}

QStringList CustomToolSpec::validate(const QSet<QString> &existing, const QSet<QString> &builtins) const
{
    QStringList messages;
    if (name.isEmpty()) {
        messages.append(QStringLiteral("Name is required."));
    } else {
        // These four checks are independent, so one name can collect several messages; an empty
        // name gets only the message above.
        if (!matchesWhole(name, "[a-z][a-z0-9_]*"))
            messages.append(QStringLiteral("Name must start with a lowercase letter and contain only lowercase "
                                           "letters, digits, and underscores."));
        if (Graphemes::count(name) > kMaxNameLength)
            messages.append(QStringLiteral("Name must be 64 characters or fewer."));
        if (builtins.contains(name))
            messages.append(QStringLiteral("Name collides with a built-in tool."));
        if (existing.contains(name))
            messages.append(QStringLiteral("Another custom tool already uses this name."));
    }

    // Trimmed for this test only: a description of nothing but blanks counts as missing, while
    // toolDefinition passes the text on as typed.
    if (description.trimmed().isEmpty())
        messages.append(
            QStringLiteral("Description is required \u2014 the model uses it to decide when to call the tool."));

    if (urlTemplate.isEmpty())
        messages.append(QStringLiteral("URL is required."));
    else if (!QUrl(urlTemplate, QUrl::StrictMode).isValid() && !urlTemplate.contains(u'{'))
        messages.append(QStringLiteral("URL looks malformed."));

    QSet<QString> parameterNames;
    for (const Parameter &parameter : parameters)
        parameterNames.insert(parameter.name);
    // The set folds equal names together: a, b, a leaves 2 names for 3 parameters. Empty names
    // count too, so two unnamed parameters also raise this message, while a single one passes.
    if (parameterNames.size() != parameters.size())
        messages.append(QStringLiteral("Parameter names must be unique."));
    for (const Parameter &parameter : parameters) {
        // Unlike the tool's own name, a parameter may use capitals and start with an underscore.
        // Each bad name gets its own message.
        if (!parameter.name.isEmpty() && !matchesWhole(parameter.name, "[a-zA-Z_][a-zA-Z0-9_]*"))
            messages.append(QStringLiteral("Parameter '") + parameter.name + QStringLiteral("' has an invalid name."));
    }

    const bool bodiless = method == HTTPMethod::get || method == HTTPMethod::delete_;
    // A template that is set but empty is accepted, since the runner sends no body for it under
    // any method.
    if (bodiless && bodyTemplate && !bodyTemplate->isEmpty())
        messages.append(rawValue(method) + QStringLiteral(" requests cannot have a body."));

    if (timeoutSeconds < kMinTimeout || timeoutSeconds > kMaxTimeout)
        messages.append(QStringLiteral("Timeout must be between 1 and 120 seconds."));
    return messages;
}

std::optional<CustomToolSpec> CustomToolSpec::fromJson(const QJsonValue &value)
{
    JsonObjectReader reader(value);
    CustomToolSpec spec;
    spec.id = reader.uuid(QStringLiteral("id"));
    spec.name = reader.string(QStringLiteral("name"));
    spec.description = reader.string(QStringLiteral("description"));
    const auto method = methodFromRawValue(reader.string(QStringLiteral("method")));
    spec.urlTemplate = reader.string(QStringLiteral("urlTemplate"));
    const auto headers = listOf<Header>(reader.array(QStringLiteral("headers")), headerFromJson);
    spec.bodyTemplate = reader.optionalString(QStringLiteral("bodyTemplate"));
    const auto parameters = listOf<Parameter>(reader.array(QStringLiteral("parameters")), parameterFromJson);
    spec.timeoutSeconds = reader.integer(QStringLiteral("timeoutSeconds"));
    spec.responseJsonPath = reader.optionalString(QStringLiteral("responseJsonPath"));
    spec.enabled = reader.boolean(QStringLiteral("enabled"));
    // Must come before the dereferences below. The reader answers for the keys and their types,
    // the three optionals for an unknown method text or an element that did not read.
    if (!reader.ok() || !method || !headers || !parameters)
        return std::nullopt;
    spec.method = *method;
    spec.headers = *headers;
    spec.parameters = *parameters;
    return spec;
}

std::optional<QList<CustomToolSpec>> CustomToolSpec::listFromBytes(const QByteArray &bytes)
{
    const auto json = JsonCoding::decode(bytes);
    if (!json || !json->isArray())
        return std::nullopt;
    // The text "[]" gives an empty list, so a caller can tell a file without tools from one that
    // could not be read.
    return listOf<CustomToolSpec>(json->toArray(), &CustomToolSpec::fromJson);
}

QJsonObject toJson(const CustomToolSpec &spec)
{
    QJsonArray headers;
    for (const CustomToolSpec::Header &header : spec.headers)
        headers.append(toJson(header));
    QJsonArray parameters;
    for (const CustomToolSpec::Parameter &parameter : spec.parameters)
        parameters.append(toJson(parameter));
    QJsonObject object{
        {QStringLiteral("id"), JsonObjectReader::uuidText(spec.id)},
        {QStringLiteral("name"), spec.name},
        {QStringLiteral("description"), spec.description},
        {QStringLiteral("method"), CustomToolSpec::rawValue(spec.method)},
        {QStringLiteral("urlTemplate"), spec.urlTemplate},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("parameters"), parameters},
        {QStringLiteral("timeoutSeconds"), spec.timeoutSeconds},
        {QStringLiteral("enabled"), spec.enabled},
    };
    // An unset template leaves its key out, while an empty one is written as "". The two are
    // different values under operator==, so they are kept apart in the file.
    if (spec.bodyTemplate)
        object.insert(QStringLiteral("bodyTemplate"), *spec.bodyTemplate);
    if (spec.responseJsonPath)
        object.insert(QStringLiteral("responseJsonPath"), *spec.responseJsonPath);
    return object;
}

// Keeps the order of the list and produces the array shape that listFromBytes expects.
QJsonArray toJson(const QList<CustomToolSpec> &specs)
{
    QJsonArray array;
    for (const CustomToolSpec &spec : specs)
        array.append(toJson(spec));
    return array;
}
