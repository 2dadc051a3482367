// The Frappe client's value, its request start, the two reads and the connection test.

#include "frappeclient.h"

#include "connectorhttp.h"
#include "connectorreply.h"
#include "frappetexts.h"
#include "settingsstore.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// Reads records from a Frappe site as text for the model and tests the connection for the
// settings. list() and get() check the configuration, build a URL through endpoint() and hand it
// to perform(), which sends the GET, turns a failed outcome into a text and passes a good body to
// formatResponse(). testConnection() sends its own request because it answers with a
// ConnectionTestResult. Both routes go through send(), where the key pair is attached, and both
// check the URL first, so an unusable address or name costs no request.
constexpr qsizetype kFormattedKeep = 12000;

// The entries are matched by position, so their order must follow the declaration of ReadWording.
// The status list and the lambda belong together: a 401 gives "Error: Frappe rejected the API key
// (HTTP 401)" and so on.
const ConnectorReply::ReadWording kReadWording{
    QStringLiteral("Error querying Frappe: "),
    QStringLiteral("Error: no HTTP response from Frappe"),
    {401, 403},
    [](int status) {
        return QStringLiteral("Error: Frappe rejected the API key (HTTP %1). Re-check Settings \u2192 Tools \u2192 "
                              "ERP \u2014 Frappe.")
            .arg(status);
    },
    true,
    QStringLiteral("Error: Frappe returned HTTP "),
    QStringLiteral("Frappe"),
    QStringLiteral("Narrow the filters or fields."),
};

// The same two auth statuses as for the reads, but worded for the person filling in the settings.
// A 404 has its own text because the test asks for a fixed path, so the base URL is the likely
// cause.
const ConnectorReply::TestWording kTestWording{
    {401, 403},
    [](int status) { return QStringLiteral("Auth rejected (HTTP %1). Re-check key + secret.").arg(status); },
    QStringLiteral("Endpoint not found \u2014 Base URL may be wrong (got HTTP 404)."),
};

}  // namespace

FrappeClient FrappeClient::fromSettings(const SettingsStore &settings)
{
    // Filled by position: base URL, key, secret. The values are taken without a check, which
    // isConfigured() makes later, and limits and network keep their defaults.
    return FrappeClient{settings.frappeBaseURL(), settings.frappeApiKey(), settings.frappeApiSecret()};
}

bool FrappeClient::isConfigured() const
{
    return !baseURL.isEmpty() && !apiKey.isEmpty() && !apiSecret.isEmpty();
}

QString FrappeClient::siteRoot() const
{
    // The paths given to endpoint() begin with "/", so a base ending in "/" would double it. Just
    // one is removed: a base ending in "//" still ends in "/".
    return baseURL.endsWith(u'/') ? baseURL.chopped(1) : baseURL;
}

std::optional<QString> FrappeClient::transportWarning(const QString &baseURL)
{
    const QUrl url(baseURL.trimmed());
    // Text without a host, such as a half-typed address, gives no warning.
    if (url.scheme().compare(u"http", Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return std::nullopt;
    const QString host = url.host().toLower();
    // The dot in ".localhost" matters: "app.localhost" is this machine, "mylocalhost" is not. A
    // host name that is no IP address makes a null QHostAddress, which is not loopback, so it
    // falls through to the warning.
    if (host == u"localhost" || host.endsWith(u".localhost") || QHostAddress(host).isLoopback())
        return std::nullopt;
    return QStringLiteral("This address uses plain http: the API key and secret would cross the network "
                          "unencrypted. Use https unless the site runs on this machine.");
}

std::optional<QString> FrappeClient::pathSegment(const QString &value)
{
    return ConnectorHttp::pathSegment(value);
}

std::optional<QString> FrappeClient::documentPath(const QString &doctype, const QString &name)
{
    const std::optional<QString> type = pathSegment(doctype);
    const std::optional<QString> document = pathSegment(name);
    // One refused segment drops the whole path, so a document named ".." never becomes a URL. A
    // "/" inside a name is encoded and cannot add a path level: "Sales Order" and "SO/1" give
    // "/api/resource/Sales%20Order/SO%2F1".
    if (!type || !document)
        return std::nullopt;
    return QStringLiteral("/api/resource/") + *type + u'/' + *document;
}

QUrl FrappeClient::endpoint(const QString &path, const QueryItems &query) const
{
    return ConnectorHttp::endpoint(siteRoot(), path, query);
}

QNetworkRequest FrappeClient::request(const QUrl &url) const
{
    return ConnectorHttp::request(url);
}

QCoro::Task<HttpOutcome> FrappeClient::send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                            std::chrono::milliseconds limit) const
{
    // The key pair goes to the site's own origin only.
    const ConnectorCredential credential{"Authorization", QStringLiteral("token "), apiKey + u':' + apiSecret,
                                         QStringLiteral("Frappe API key or secret")};
    // This is a plain function that returns the task of ConnectorHttp::send(), so the key pair and
    // the manager are read at the call itself.
    return ConnectorHttp::send(network, std::move(request), credential, std::move(verb), std::move(body), limit,
                               QStringLiteral("Frappe"));
}

QCoro::Task<QString> FrappeClient::list(QString doctype, std::optional<QString> filters, std::optional<QString> fields,
                                        qint64 limit) const
{
    const FrappeClient self = *this;
    if (!self.isConfigured())
        co_return FrappeTexts::notConfigured();
    // Tried with a bare path first, so that a bad base URL gets its own text and is not mistaken
    // for a bad DocType below.
    if (!self.endpoint(QStringLiteral("/api/resource/")).isValid())
        co_return QStringLiteral("Error: invalid Frappe baseURL");

    // The model chooses the limit, so it is forced into range: 0 or -5 asks for 1 record, 500 for
    // 100.
    QueryItems query{{QStringLiteral("limit_page_length"), QString::number(std::clamp<qint64>(limit, 1, 100))}};
    if (const std::optional<QString> filterText = normalizedFilters(filters))
        query.append({QStringLiteral("filters"), *filterText});
    // Without usable names the wildcard is sent explicitly, so that whole records come back.
    query.append({QStringLiteral("fields"), normalizedFields(fields).value_or(QStringLiteral("[\"*\"]"))});
    const std::optional<QString> type = pathSegment(doctype);
    const QUrl url = type ? self.endpoint(QStringLiteral("/api/resource/") + *type, query) : QUrl();
    // The base URL has already passed, so what mostly ends here is a DocType that cannot be a path
    // segment.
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
    // A refused name and a bad base URL both end as an invalid QUrl, so one check and one text
    // cover them.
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
    // Must come before formatting: the body of a failed exchange is not a record and would
    // otherwise be shown under the title as one.
    if (const std::optional<QString> failure = ConnectorReply::readFailure(outcome, kReadWording))
        co_return *failure;
    co_return formatResponse(outcome.body, title);
}

QString FrappeClient::formatResponse(const QByteArray &body, const QString &title)
{
    const std::optional<QJsonValue> reply = ConnectorReply::parseContainer(body);
    if (!reply)
        return title + QStringLiteral("\n\n") + ConnectorReply::utf8(body).value_or(QStringLiteral("(unreadable)"));
    // The envelope is removed only when the key is there: {"data":{"name":"A"}} shows
    // {"name":"A"}, while {"message":"ok"} is shown whole.
    const QJsonValue payload = reply->isObject() && reply->toObject().contains(QLatin1String("data"))
        ? reply->toObject().value(QLatin1String("data"))
        : *reply;
    // A scalar payload cannot stand alone as JSON: the body goes as it came.
    const std::optional<QString> text = ConnectorReply::pretty(payload);
    const QString shown = text ? *text : ConnectorReply::utf8(body).value_or(QStringLiteral("(unreadable)"));
    // The cut covers the pretty text and the raw fallback alike, and its hint tells the model how
    // to get a smaller reply.
    return title + QStringLiteral("\n\n")
        + ConnectorReply::cut(shown, kFormattedKeep, QStringLiteral("narrow the filters or fields"));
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
    if (const std::optional<ConnectionTestResult> failure = ConnectorReply::testFailure(outcome, kTestWording))
        co_return *failure;
    // A body that is not JSON parses to an empty object, so "message" is undefined and the last
    // failure below answers. {"message":"Administrator"} gives "Connected as Administrator".
    const QJsonValue user = QJsonDocument::fromJson(outcome.body).object().value(QLatin1String("message"));
    if (user.isString())
        co_return ConnectionTestResult::success(QStringLiteral("Connected as ") + user.toString());
    // Any web server answers 200 somewhere; only Frappe names the user of the key pair.
    co_return ConnectionTestResult::failure(QStringLiteral("The address answered (HTTP %1), but not as a Frappe site. "
                                                           "Check the Base URL.")
                                                .arg(outcome.status));
}
