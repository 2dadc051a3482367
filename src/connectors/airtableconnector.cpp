/*
 * Turns read requests to Airtable's web API into text. The list and record calls refuse an empty
 * token, build a path from checked segments and pass through send(), which words failures and
 * formats replies. The connection test and the schema digest call fetch() directly, with time
 * limits and failure handling of their own. Failures the calls detect come back as return values:
 * a sentence, a failed test result or no digest.
 */
#include "airtableconnector.h"

#include "connectorhttp.h"
#include "connectorreply.h"
#include "settingsstore.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The length passed to ConnectorReply::cut() for the pretty-printed text; the title is added
// outside it.
constexpr qsizetype kFormattedKeep = 12000;
// The digest's bounds: bases looked at, and table names shown for each. The first also bounds the
// traffic, since each base costs one more request after the one that lists them.
constexpr qsizetype kDigestBases = 5;
constexpr qsizetype kDigestTables = 6;

const QString kService = QStringLiteral("Airtable");

// Filled by position, so the entries must keep the order of ReadWording's members. 401 and 403
// share one sentence about the key and its scopes, with the status number put in.
const ConnectorReply::ReadWording kReadWording{
    QStringLiteral("Error querying Airtable: "),
    QStringLiteral("Error: no HTTP response"),
    {401, 403},
    [](int status) {
        return QStringLiteral("Error: Airtable rejected the API key (HTTP %1). Check token scopes "
                              "(data.records:read + schema.bases:read).")
            .arg(status);
    },
    true,
    QStringLiteral("Error: Airtable HTTP "),
    kService,
    QStringLiteral("Narrow with formula or fields."),
};

// Covers the same two statuses as the wording for reads, but the sentence is the test's own and
// leaves the number out.
const ConnectorReply::TestWording kTestWording{
    {401, 403},
    [](int) { return QStringLiteral("Token rejected. Need data.records:read + schema.bases:read scopes."); },
    std::nullopt,
};

// The path of a base's tables, or none for an id that would move up the path.
std::optional<QString> tablesPath(const QString &baseID)
{
    // The id becomes part of the path only as one segment accepted by pathSegment(); a refused id
    // gives no path, and the callers then send no request.
    const std::optional<QString> base = ConnectorHttp::pathSegment(baseID);
    if (!base)
        return std::nullopt;
    return QStringLiteral("/v0/meta/bases/") + *base + QStringLiteral("/tables");
}

// "/v0/" and each value as one segment, or none when any would move up the path.
std::optional<QString> recordsPath(std::initializer_list<QString> values)
{
    // The values {"app1", "Tasks"} give "/v0/app1/Tasks". One refused value drops the whole path,
    // so a shortened path never reaches a different resource.
    QString path = QStringLiteral("/v0");
    for (const QString &value : values) {
        const std::optional<QString> segment = ConnectorHttp::pathSegment(value);
        if (!segment)
            return std::nullopt;
        path += u'/' + *segment;
    }
    return path;
}

// The field names of a comma-separated list: blanks and tabs around each trimmed, empty ones
// dropped. A line break stays part of its name.
QStringList fieldNames(const QString &fields)
{
    QStringList names;
    for (QString name : fields.split(u',', Qt::SkipEmptyParts)) {
        // Done by hand because trimmed() would also take line breaks off the ends. The list " Name
        // , Due Date,," gives "Name" and "Due Date", the inner blank kept.
        while (name.startsWith(u' ') || name.startsWith(u'\t'))
            name.remove(0, 1);
        while (name.endsWith(u' ') || name.endsWith(u'\t'))
            name.chop(1);
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QString baseLine(const QString &name, const QString &id, const QStringList &tables)
{
    QString line = QStringLiteral("- **") + name + QStringLiteral("** (`") + id + QStringLiteral("`)");
    if (tables.isEmpty())
        return line;
    line += QStringLiteral(": ") + QStringList(tables.mid(0, kDigestTables)).join(QStringLiteral(", "));
    // With seven tables, six are named and the ellipsis stands for the seventh; with exactly six
    // there is no ellipsis.
    if (tables.size() > kDigestTables)
        line += QStringLiteral(", \u2026");
    return line;
}

}  // namespace

const QString AirtableConnector::apiRootKey = QStringLiteral("airtableAPIBaseURL");
const QString AirtableConnector::publishedAPIRoot = QStringLiteral("https://api.airtable.com");

AirtableConnector AirtableConnector::fromSettings(const SettingsStore &settings)
{
    return AirtableConnector{ConnectorHttp::apiRoot(settings.defaults(), apiRootKey, publishedAPIRoot)};
}

QString AirtableConnector::notConfigured()
{
    return QStringLiteral("Error: Airtable is not configured. Settings \u2192 Tools \u2192 Airtable.");
}

// Not a coroutine itself: it hands on the task made by ConnectorHttp::send(), so this object's
// members are read before fetch() returns.
QCoro::Task<HttpOutcome> AirtableConnector::fetch(QUrl url, QString token, std::chrono::milliseconds limit,
                                                  bool agent) const
{
    QNetworkRequest request = ConnectorHttp::request(url);
    // Only send() asks for this header; the connection test and the digest pass false and keep the
    // request as ConnectorHttp::request() made it.
    if (agent)
        request.setRawHeader("User-Agent", "Velnora/1.0");
    const ConnectorCredential credential{"Authorization", QStringLiteral("Bearer "), token,
                                         QStringLiteral("Airtable personal access token")};
    return ConnectorHttp::send(network, std::move(request), credential, "GET", {}, limit, kService);
}

QCoro::Task<QString> AirtableConnector::listTables(QString baseID, QString token) const
{
    // A coroutine's frame holds only the pointer to its object, which may be gone by the time a
    // reply arrives. This copy, made before the first suspension, keeps the members usable
    // afterwards, and the other coroutines here do the same. The parameters are taken by value for
    // the same reason.
    const AirtableConnector self = *this;
    if (token.isEmpty())
        co_return notConfigured();
    const std::optional<QString> path = tablesPath(baseID);
    if (!path)
        co_return QStringLiteral("Error: invalid URL");
    co_return co_await self.get(*path, QStringLiteral("Tables in base ") + baseID + u':', token);
}

QCoro::Task<QString> AirtableConnector::getRecord(QString baseID, QString table, QString recordID, QString token) const
{
    const AirtableConnector self = *this;
    if (token.isEmpty())
        co_return notConfigured();
    // All three values are checked together, so a refused table or record id stops the call just
    // as a refused base id does.
    const std::optional<QString> path = recordsPath({baseID, table, recordID});
    if (!path)
        co_return QStringLiteral("Error: invalid URL");
    co_return co_await self.get(*path, QStringLiteral("Airtable record ") + recordID + u':', token);
}

QCoro::Task<QString> AirtableConnector::listRecords(QString baseID, QString table, std::optional<QString> formula,
                                                    std::optional<QString> fields, qint64 limit, QString token) const
{
    const AirtableConnector self = *this;
    if (token.isEmpty())
        co_return notConfigured();
    // The limit is forced into 1 to 100 whatever the caller passes: 0 or -5 asks for 1 record, 500
    // for 100.
    ConnectorHttp::QueryItems query{{QStringLiteral("maxRecords"), QString::number(std::clamp<qint64>(limit, 1, 100))}};
    // A formula of blanks alone counts as none, so no empty filter is sent.
    if (const QString trimmed = formula.value_or(QString()).trimmed(); !trimmed.isEmpty())
        query.append({QStringLiteral("filterByFormula"), trimmed});
    // The API takes a list as repeated "fields[]" items, one for each name. A list without a
    // usable name, such as " , ", adds none and so leaves the fields unrestricted.
    if (fields) {
        for (const QString &name : fieldNames(*fields))
            query.append({QStringLiteral("fields[]"), name});
    }
    const std::optional<QString> path = recordsPath({baseID, table});
    // A refused path becomes an empty QUrl, which isValid() rejects, so a bad id and a bad root
    // end in the same message.
    const QUrl url = path ? ConnectorHttp::endpoint(self.apiRoot, *path, query) : QUrl();
    if (!url.isValid())
        co_return QStringLiteral("Error: invalid Airtable URL");
    co_return co_await self.send(
        url, QStringLiteral("Records of ") + table + QStringLiteral(" in base ") + baseID + u':', token);
}

// The common way for listTables() and getRecord(), which need no query items; listRecords() builds
// its own URL and joins them at send().
QCoro::Task<QString> AirtableConnector::get(QString path, QString title, QString token) const
{
    const AirtableConnector self = *this;
    const QUrl url = ConnectorHttp::endpoint(self.apiRoot, path);
    if (!url.isValid())
        co_return QStringLiteral("Error: invalid URL");
    co_return co_await self.send(url, title, token);
}

QCoro::Task<QString> AirtableConnector::send(QUrl url, QString title, QString token) const
{
    const AirtableConnector self = *this;
    const HttpOutcome outcome = co_await self.fetch(url, token, self.limits.tools, true);
    // A failure is returned as the text itself, without the title, so the caller gets a string
    // either way. It must be ruled out before the body is formatted as records.
    if (const std::optional<QString> failure = ConnectorReply::readFailure(outcome, kReadWording))
        co_return *failure;
    co_return formatResponse(outcome.body, title);
}

QString AirtableConnector::formatResponse(const QByteArray &body, const QString &title)
{
    const std::optional<QJsonValue> reply = ConnectorReply::parseContainer(body);
    // When no JSON container can be read, the body is shown as text under the title, or a fixed
    // note if it is not valid UTF-8.
    if (!reply)
        return title + QStringLiteral("\n\n") + ConnectorReply::utf8(body).value_or(QStringLiteral("(unreadable)"));
    QJsonValue payload = *reply;
    if (reply->isObject()) {
        const QJsonObject object = reply->toObject();
        // The first of these members found replaces the whole object, so {"records": [...],
        // "offset": "x"} shows the array and drops the offset. A single record has none of them at
        // its top level and is shown whole, as is a reply that is an array already.
        for (QLatin1String member : {QLatin1String("records"), QLatin1String("bases"), QLatin1String("tables")}) {
            if (object.contains(member)) {
                payload = object.value(member);
                break;
            }
        }
    }
    const std::optional<QString> text = ConnectorReply::pretty(payload);
    if (!text)
        return QStringLiteral("(unreadable)");
    return title + QStringLiteral("\n\n")
        + ConnectorReply::cut(*text, kFormattedKeep, QStringLiteral("narrow with formula or fields"));
}

QCoro::Task<ConnectionTestResult> AirtableConnector::testConnection(QString token) const
{
    const AirtableConnector self = *this;
    if (token.isEmpty())
        co_return ConnectionTestResult::failure(QStringLiteral("Paste your Personal Access Token."));
    // This endpoint needs no base id, so the token can be tested on its own.
    const QUrl url = ConnectorHttp::endpoint(self.apiRoot, QStringLiteral("/v0/meta/whoami"));
    if (!url.isValid())
        co_return ConnectionTestResult::failure(QStringLiteral("Internal: bad URL."));
    const HttpOutcome outcome = co_await self.fetch(url, token, self.limits.quick, false);
    if (const std::optional<ConnectionTestResult> failure = ConnectorReply::testFailure(outcome, kTestWording))
        co_return *failure;
    // A body that does not parse gives a null document and then an undefined value, so the chain
    // needs no checks in between. Without an email string the test still succeeds, with the
    // shorter sentence.
    const QJsonValue email = QJsonDocument::fromJson(outcome.body).object().value(QLatin1String("email"));
    if (email.isString())
        co_return ConnectionTestResult::success(QStringLiteral("Connected as ") + email.toString());
    co_return ConnectionTestResult::success(QStringLiteral("Connected"));
}

// Each step that fails returns none instead of an error text, so a caller has either a usable
// digest or nothing.
QCoro::Task<std::optional<QString>> AirtableConnector::fetchSchemaDigest(QString token) const
{
    const AirtableConnector self = *this;
    if (token.isEmpty())
        co_return std::nullopt;
    const QUrl url = ConnectorHttp::endpoint(self.apiRoot, QStringLiteral("/v0/meta/bases"));
    if (!url.isValid())
        co_return std::nullopt;
    // The status is not looked at: an error reply holds no "bases".
    const HttpOutcome outcome = co_await self.fetch(url, token, self.limits.quick, false);
    // A truncated body is incomplete JSON, so it is dropped before parsing.
    if (outcome.failure || outcome.truncated)
        co_return std::nullopt;
    const std::optional<QList<QJsonObject>> bases
        = ConnectorReply::objects(QJsonDocument::fromJson(outcome.body).object().value(QLatin1String("bases")));
    if (!bases)
        co_return std::nullopt;

    QStringList lines;
    // An entry without an id or a name still takes one of the five places.
    for (const QJsonObject &base : bases->mid(0, kDigestBases)) {
        const QJsonValue id = base.value(QLatin1String("id"));
        const QJsonValue name = base.value(QLatin1String("name"));
        // A missing member reads as undefined, so isString() rejects absent and mistyped values
        // alike.
        if (!id.isString() || !name.isString())
            continue;
        // One after another: at most six requests, never side by side.
        const QStringList tables = co_await self.tableNames(id.toString(), token);
        // If the table request failed, the list is empty and the base still gets its line, with
        // name and id only.
        lines.append(baseLine(name.toString(), id.toString(), tables));
    }
    // Without one usable base there is no digest, rather than a heading with nothing below it.
    if (lines.isEmpty())
        co_return std::nullopt;
    co_return QStringLiteral("Airtable bases (use the IDs in airtable_list_records calls):\n") + lines.join(u'\n');
}

// Every failure gives an empty list, which the digest cannot tell from a base that has no tables.
// One base that cannot be read therefore does not spoil the lines of the others.
QCoro::Task<QStringList> AirtableConnector::tableNames(QString baseID, QString token) const
{
    const AirtableConnector self = *this;
    const std::optional<QString> path = tablesPath(baseID);
    const QUrl url = path ? ConnectorHttp::endpoint(self.apiRoot, *path) : QUrl();
    if (!url.isValid())
        co_return QStringList();
    const HttpOutcome outcome = co_await self.fetch(url, token, self.limits.tables, false);
    if (!outcome.isSuccess() || outcome.truncated)
        co_return QStringList();
    const std::optional<QList<QJsonObject>> tables
        = ConnectorReply::objects(QJsonDocument::fromJson(outcome.body).object().value(QLatin1String("tables")));
    QStringList names;
    for (const QJsonObject &table : tables.value_or(QList<QJsonObject>())) {
        // An entry without a name string is skipped, so it takes none of the places the digest
        // shows.
        if (const QJsonValue name = table.value(QLatin1String("name")); name.isString())
            names.append(name.toString());
    }
    co_return names;
}
