// The Frappe client's value, its request start, the two reads and the connection test.

#include "frappeclient.h"

#include "frappetexts.h"
#include "graphemes.h"
#include "httpexchange.h"
#include "jsoncoding.h"
#include "logging.h"
#include "settingsstore.h"
#include "threadnetworkaccess.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

constexpr qsizetype kFormattedKeep = 12000;
constexpr qsizetype kReadExcerpt = 200;
constexpr qsizetype kTestExcerpt = 120;

bool isHttpError(int status)
{
    return status < 200 || status > 299;
}

// A JSON object or array at the top level; none for anything else.
std::optional<QJsonValue> parseContainer(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return std::nullopt;
}

}  // namespace

FrappeClient FrappeClient::fromSettings(const SettingsStore &settings)
{
    return FrappeClient{settings.frappeBaseURL(), settings.frappeApiKey(), settings.frappeApiSecret()};
}

bool FrappeClient::isConfigured() const
{
    return !baseURL.isEmpty() && !apiKey.isEmpty() && !apiSecret.isEmpty();
}

QString FrappeClient::siteRoot() const
{
    return baseURL.endsWith(u'/') ? baseURL.chopped(1) : baseURL;
}

std::optional<QString> FrappeClient::transportWarning(const QString &baseURL)
{
    const QUrl url(baseURL.trimmed());
    if (url.scheme().compare(u"http", Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return std::nullopt;
    const QString host = url.host().toLower();
    if (host == u"localhost" || host.endsWith(u".localhost") || QHostAddress(host).isLoopback())
        return std::nullopt;
    return QStringLiteral("This address uses plain http: the API key and secret would cross the network "
                          "unencrypted. Use https unless the site runs on this machine.");
}

std::optional<QString> FrappeClient::pathSegment(const QString &value)
{
    if (value == u"." || value == u"..")
        return std::nullopt;
    // Everything but the unreserved characters, so a value can never add a segment or a query.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

std::optional<QString> FrappeClient::documentPath(const QString &doctype, const QString &name)
{
    const std::optional<QString> type = pathSegment(doctype);
    const std::optional<QString> document = pathSegment(name);
    if (!type || !document)
        return std::nullopt;
    return QStringLiteral("/api/resource/") + *type + u'/' + *document;
}

QUrl FrappeClient::endpoint(const QString &path, const QueryItems &query) const
{
    QUrl url(siteRoot() + path, QUrl::StrictMode);
    const bool web = url.scheme() == u"https" || url.scheme() == u"http";
    // Only web addresses: a file or other URL would be read without any server.
    if (!url.isValid() || !web || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return QUrl();
    if (!query.isEmpty()) {
        QStringList items;
        for (const auto &[key, value] : query) {
            // "+" too: sites read a bare "+" in a query as a blank.
            items.append(QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value)));
        }
        url.setQuery(items.join(u'&'), QUrl::StrictMode);
        if (!url.isValid())
            return QUrl();
    }
    return url;
}

QNetworkRequest FrappeClient::request(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", (QStringLiteral("token ") + apiKey + u':' + apiSecret).toUtf8());
    request.setRawHeader("Accept", "application/json");
    // The key pair goes to the site's own origin only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

QCoro::Task<HttpOutcome> FrappeClient::send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                            std::chrono::milliseconds limit) const
{
    QPointer<QNetworkAccessManager> manager = network ? network.data() : threadNetworkAccess();
    const QUrl url = request.url();
    const HttpOutcome outcome = co_await HttpExchange::send(manager, std::move(request), verb, std::move(body),
                                                            {.idleTimeout = limit, .totalTimeout = limit});
    qCDebug(apiLogger).noquote() << "Frappe" << verb << loggableUrl(url) << "status" << outcome.status << "bytes"
                                 << outcome.body.size() << (outcome.failure ? "failed" : "");
    co_return outcome;
}

QCoro::Task<QString> FrappeClient::list(QString doctype, std::optional<QString> filters, std::optional<QString> fields,
                                        qint64 limit) const
{
    const FrappeClient self = *this;
    if (!self.isConfigured())
        co_return FrappeTexts::notConfigured();
    if (!self.endpoint(QStringLiteral("/api/resource/")).isValid())
        co_return QStringLiteral("Error: invalid Frappe baseURL");

    QueryItems query{{QStringLiteral("limit_page_length"), QString::number(std::clamp<qint64>(limit, 1, 100))}};
    if (const std::optional<QString> filterText = normalizedFilters(filters))
        query.append({QStringLiteral("filters"), *filterText});
    query.append({QStringLiteral("fields"), normalizedFields(fields).value_or(QStringLiteral("[\"*\"]"))});
    const std::optional<QString> type = pathSegment(doctype);
    const QUrl url = type ? self.endpoint(QStringLiteral("/api/resource/") + *type, query) : QUrl();
    if (!url.isValid())
        co_return QStringLiteral("Error: could not build Frappe URL");
    co_return co_await self.perform(url, QStringLiteral("Records of ") + doctype + u':');
}

QCoro::Task<QString> FrappeClient::get(QString doctype, QString name) const
{
    const FrappeClient self = *this;
    if (!self.isConfigured())
        co_return FrappeTexts::notConfigured();
    const std::optional<QString> path = documentPath(doctype, name);
    const QUrl url = path ? self.endpoint(*path) : QUrl();
    if (!url.isValid())
        co_return QStringLiteral("Error: invalid URL for ") + doctype + u'/' + name;
    co_return co_await self.perform(url, doctype + QStringLiteral(" \"") + name + QStringLiteral("\":"));
}

QCoro::Task<QString> FrappeClient::perform(QUrl url, QString title) const
{
    const FrappeClient self = *this;
    QNetworkRequest request = self.request(url);
    request.setRawHeader("User-Agent", "Velnora/1.0");
    const HttpOutcome outcome = co_await self.send(request, "GET", {}, self.limits.tools);
    if (outcome.failure)
        co_return QStringLiteral("Error querying Frappe: ") + *outcome.failure;
    if (outcome.status == 0)
        co_return QStringLiteral("Error: no HTTP response from Frappe");
    const QString status = QString::number(outcome.status);
    if (outcome.status == 401 || outcome.status == 403)
        co_return QStringLiteral("Error: Frappe rejected the API key (HTTP ") + status
            + QStringLiteral("). Re-check Settings \u2192 Tools \u2192 ERP \u2014 Frappe.");
    if (outcome.status == 404)
        co_return QStringLiteral("Error: not found (HTTP 404). ") + FrappeTexts::excerpt(outcome.body, kReadExcerpt);
    if (isHttpError(outcome.status))
        co_return QStringLiteral("Error: Frappe returned HTTP ") + status + QStringLiteral(". ")
            + FrappeTexts::excerpt(outcome.body, kReadExcerpt);
    // Part of a reply is no reply: it would not parse, and the model would read half a record.
    if (outcome.truncated)
        co_return QStringLiteral("Error: Frappe's reply is larger than %1 MB. Narrow the filters or fields.")
            .arg(kMaxReplyBytes / (1024 * 1024));
    co_return formatResponse(outcome.body, title);
}

QString FrappeClient::formatResponse(const QByteArray &body, const QString &title)
{
    const std::optional<QJsonValue> reply = parseContainer(body);
    if (!reply)
        return title + QStringLiteral("\n\n") + FrappeTexts::utf8(body).value_or(QStringLiteral("(unreadable)"));
    const QJsonValue payload = reply->isObject() && reply->toObject().contains(QLatin1String("data"))
        ? reply->toObject().value(QLatin1String("data"))
        : *reply;
    // A scalar payload cannot stand alone as JSON: the body goes as it came.
    QByteArray bytes = body;
    if (payload.isObject() || payload.isArray()) {
        bytes = JsonCoding::encode(payload);
        if (bytes.endsWith('\n'))
            bytes.chop(1);
    }
    QString text = FrappeTexts::utf8(bytes).value_or(QStringLiteral("(unreadable)"));
    if (text.size() > kFormattedKeep && Graphemes::count(text) > kFormattedKeep)
        text = Graphemes::left(text, kFormattedKeep)
            + QStringLiteral("\n\u2026 (truncated at 12 KB \u2014 narrow the filters or fields)");
    return title + QStringLiteral("\n\n") + text;
}

QCoro::Task<ConnectionTestResult> FrappeClient::testConnection() const
{
    const FrappeClient self = *this;
    if (!self.isConfigured())
        co_return ConnectionTestResult::failure(QStringLiteral("Fill in Base URL, API Key, and API Secret."));
    const QUrl url = self.endpoint(QStringLiteral("/api/method/frappe.auth.get_logged_user"));
    if (!url.isValid())
        co_return ConnectionTestResult::failure(QStringLiteral("Base URL is malformed."));

    const HttpOutcome outcome = co_await self.send(self.request(url), "GET", {}, self.limits.quick);
    if (outcome.failure)
        co_return ConnectionTestResult::failure(*outcome.failure);
    if (outcome.status == 0)
        co_return ConnectionTestResult::failure(QStringLiteral("No HTTP response."));
    const QString status = QString::number(outcome.status);
    if (!isHttpError(outcome.status)) {
        const QJsonValue user = QJsonDocument::fromJson(outcome.body).object().value(QLatin1String("message"));
        if (user.isString())
            co_return ConnectionTestResult::success(QStringLiteral("Connected as ") + user.toString());
        // Any web server answers 200 somewhere; only Frappe names the user of the key pair.
        co_return ConnectionTestResult::failure(QStringLiteral("The address answered (HTTP ") + status
                                                + QStringLiteral("), but not as a Frappe site. Check the Base URL."));
    }
    if (outcome.status == 401 || outcome.status == 403)
        co_return ConnectionTestResult::failure(QStringLiteral("Auth rejected (HTTP ") + status
                                                + QStringLiteral("). Re-check key + secret."));
    if (outcome.status == 404)
        co_return ConnectionTestResult::failure(
            QStringLiteral("Endpoint not found \u2014 Base URL may be wrong (got HTTP 404)."));
    co_return ConnectionTestResult::failure(QStringLiteral("HTTP ") + status + QStringLiteral(". ")
                                            + FrappeTexts::excerpt(outcome.body, kTestExcerpt));
}
