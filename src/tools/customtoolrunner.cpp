#include "customtoolrunner.h"

#include "graphemes.h"
#include "headercredential.h"
#include "httpexchange.h"
#include "webservices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// Qt reads a time-out of zero as none, and takes milliseconds as an int.
constexpr qint64 kLongestIdleSeconds = 24 * 60 * 60;

struct RequestHeader {
    QString name;
    QString value;
};

// The header of that name in any letter case; null when there is none.
RequestHeader *headerNamed(QList<RequestHeader> &headers, const QString &name)
{
    const auto found = std::find_if(headers.begin(), headers.end(), [&](const RequestHeader &header) {
        return header.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    return found == headers.end() ? nullptr : &*found;
}

// The arguments the tool definition declares a parameter for; any other key is dropped, so that no argument
// name can match a brace pair the template holds as text, or span fixed text between two braces.
QJsonObject declaredArguments(const QList<CustomToolSpec::Parameter> &parameters, const QJsonObject &arguments)
{
    QJsonObject declared;
    for (const CustomToolSpec::Parameter &parameter : parameters) {
        if (const auto value = arguments.constFind(parameter.name);
            !parameter.name.isEmpty() && value != arguments.constEnd())
            declared.insert(parameter.name, *value);
    }
    return declared;
}

bool namesAParameter(const QString &text, const QList<CustomToolSpec::Parameter> &parameters)
{
    return std::any_of(parameters.cbegin(), parameters.cend(), [&](const CustomToolSpec::Parameter &parameter) {
        return !parameter.name.isEmpty() && text.contains(u'{' + parameter.name + u'}');
    });
}

// Whether the body is JSON, from what the user wrote: no Content-Type of their own, a JSON type,
// or one an argument fills in, which must not be able to turn the escaping off.
bool writesJsonBody(const QList<CustomToolSpec::Header> &headers, const QList<CustomToolSpec::Parameter> &parameters)
{
    std::optional<QString> written;
    for (const CustomToolSpec::Header &header : headers) {
        if (header.name.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0)
            written = header.value;
    }
    return !written || isJsonContentType(*written) || namesAParameter(*written, parameters);
}

// Headers that say what is sent and accepted carry nothing of the user's to keep from another
// origin; any other header the user wrote may.
bool mayTravel(const QString &headerName)
{
    return headerName.compare(QLatin1String("Accept"), Qt::CaseInsensitive) == 0
        || headerName.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0;
}

bool sendsBody(CustomToolSpec::HTTPMethod method)
{
    using M = CustomToolSpec::HTTPMethod;
    return method == M::post || method == M::put || method == M::patch;
}

// The argument object; an empty text is none. Anything else, such as a number JSON cannot hold
// (NaN), is refused rather than sent with its placeholders unfilled.
std::optional<QJsonObject> argumentsOf(const QString &inputJSON)
{
    if (inputJSON.trimmed().isEmpty())
        return QJsonObject();
    const QJsonDocument document = QJsonDocument::fromJson(inputJSON.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<qsizetype> arrayIndex(const QString &step)
{
    static const QRegularExpression decimal(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    if (!decimal.match(step).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong index = step.toLongLong(&ok);
    return ok ? std::optional<qsizetype>(index) : std::nullopt;
}

QString indented(const QJsonDocument &document)
{
    QString text = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// Every secret the headers and the body may resolve, so that they are read before substitution.
QStringList referencedSecrets(const CustomToolSpec &spec)
{
    QStringList names;
    for (const CustomToolSpec::Header &header : std::as_const(spec.headers))
        names << secretReferences(header.value);
    if (spec.bodyTemplate)
        names << secretReferences(*spec.bodyTemplate);
    names.removeDuplicates();
    return names;
}

}  // namespace

QString customToolErrorJSON(const QString &message)
{
    QString escaped = message;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    escaped.replace(u'\n', u' ');
    return QStringLiteral("{\"error\":\"") + escaped + QStringLiteral("\"}");
}

std::optional<QString> extractJSONPath(const QString &path, const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject() && !document.isArray())
        return std::nullopt;
    QJsonValue current = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    for (const QString &step : path.split(u'.', Qt::SkipEmptyParts)) {
        if (current.isObject()) {
            const QJsonObject object = current.toObject();
            const auto member = object.constFind(step);
            if (member == object.constEnd())
                return std::nullopt;
            current = *member;
        } else if (current.isArray()) {
            const QJsonArray array = current.toArray();
            const std::optional<qsizetype> index = arrayIndex(step);
            if (!index || *index < 0 || *index >= array.size())
                return std::nullopt;
            current = array.at(*index);
        } else {
            return std::nullopt;
        }
    }
    if (current.isObject())
        return indented(QJsonDocument(current.toObject()));
    if (current.isArray())
        return indented(QJsonDocument(current.toArray()));
    if (current.isBool())
        return current.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return templateArgumentString(current);
}

QCoro::Task<QString> runCustomTool(CustomToolSpec spec, QString inputJSON, CustomToolEnvironment environment)
{
    const std::optional<QJsonObject> given = argumentsOf(inputJSON);
    if (!given)
        co_return customToolErrorJSON(QStringLiteral(
            "The arguments are not a JSON object; nothing was sent. Values such as NaN cannot be sent."));
    const QJsonObject arguments = declaredArguments(spec.parameters, *given);

    const CustomToolAddress address = customToolAddress(spec.urlTemplate, arguments);
    if (address.error)
        co_return customToolErrorJSON(*address.error);
    if (!environment.secrets)
        environment.secrets = co_await keyringSecrets(referencedSecrets(spec));

    // Later headers replace earlier ones of the same name in any letter case.
    QList<RequestHeader> headers;
    bool staysInOrigin = false;
    for (const CustomToolSpec::Header &header : std::as_const(spec.headers)) {
        if (header.name.isEmpty())
            continue;
        const QString value = substituteTemplate(header.value, arguments, TemplateTarget::header, environment.secrets);
        // The value is not quoted: it may hold a secret.
        if (!HeaderCredential::bytes(value))
            co_return customToolErrorJSON(
                HeaderCredential::refusal(QStringLiteral("value of header '") + header.name + u'\''));
        staysInOrigin = staysInOrigin || !mayTravel(header.name) || containsSecretReference(header.value);
        if (RequestHeader *same = headerNamed(headers, header.name))
            *same = {header.name, value};
        else
            headers.append({header.name, value});
    }

    QByteArray body;
    if (sendsBody(spec.method) && spec.bodyTemplate && !spec.bodyTemplate->isEmpty()) {
        const bool json = writesJsonBody(spec.headers, spec.parameters);
        body = substituteTemplate(*spec.bodyTemplate, arguments, json ? TemplateTarget::jsonBody : TemplateTarget::body,
                                  environment.secrets)
                   .toUtf8();
        staysInOrigin = staysInOrigin || containsSecretReference(*spec.bodyTemplate);
        if (!headerNamed(headers, QStringLiteral("Content-Type")))
            headers.append({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
    }

    QNetworkRequest request(address.url);
    for (const RequestHeader &header : std::as_const(headers))
        request.setRawHeader(header.name.toUtf8(), header.value.toLatin1());  // checked above: Latin-1
    if (staysInOrigin)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    const std::chrono::seconds idle(std::clamp<qint64>(spec.timeoutSeconds, 1, kLongestIdleSeconds));
    WebServices services;
    services.network = environment.network;
    const HttpOutcome outcome = co_await HttpExchange::send(
        services.networkAccess(), request, CustomToolSpec::rawValue(spec.method).toUtf8(), body,
        {.idleTimeout = idle, .totalTimeout = std::max<std::chrono::milliseconds>(idle, environment.deadline)});

    if (outcome.failure)
        co_return customToolErrorJSON(*outcome.failure);
    if (outcome.status == 0)
        co_return customToolErrorJSON(QStringLiteral("No HTTP response received."));
    const QByteArray bytes = outcome.wholeCharacterBody();
    const QString text = QByteArrayView(bytes).isValidUtf8() ? QString::fromUtf8(bytes) : QString();
    if (outcome.status < 200 || outcome.status > 299)
        co_return customToolErrorJSON(QStringLiteral("HTTP ") + QString::number(outcome.status) + QStringLiteral(": ")
                                      + Graphemes::left(text, kCustomToolErrorExcerpt));

    if (spec.responseJsonPath && !spec.responseJsonPath->isEmpty()) {
        const QString &path = *spec.responseJsonPath;
        if (outcome.truncated)
            co_return customToolErrorJSON(QStringLiteral("The response is larger than 5 MB, too large to read "
                                                         "responseJsonPath '")
                                          + path + QStringLiteral("' from."));
        if (const std::optional<QString> part = extractJSONPath(path, outcome.body))
            co_return *part;
        co_return customToolErrorJSON(QStringLiteral("responseJsonPath '") + path
                                      + QStringLiteral("' not found in response."));
    }
    if (text.size() > kCustomToolResponseCap && Graphemes::count(text) > kCustomToolResponseCap)
        co_return Graphemes::left(text, kCustomToolResponseCap)
            + QStringLiteral("\n\n[truncated \u2014 response exceeded 32KB]");
    co_return text;
}
