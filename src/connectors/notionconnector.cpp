/*
 * Calls Notion's REST API for searches, database queries and pages, and renders the JSON replies
 * as text. search and queryDatabase share post, which turns a failure into one error text. getPage
 * instead runs two fetchJSON calls side by side, and each reports its outcome as a FetchResult, so
 * one half of a page can be shown when the other fails. Both routes end in formatResults.
 * testConnection and fetchSchemaDigest call send directly with the quick time limit, and the
 * digest takes its titles from plainTitle. Callers test a URL for validity before it reaches send.
 */
#include "notionconnector.h"

#include "connectorhttp.h"
#include "connectorreply.h"
#include "graphemes.h"
#include "settingsstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

namespace {

constexpr qsizetype kListKeep = 12000;
// The two parts of a page have separate budgets, 4000 and 8000, so long properties cannot crowd
// out the content; together they equal kListKeep.
constexpr qsizetype kPropertiesKeep = 4000;
constexpr qsizetype kBlocksKeep = 8000;
constexpr qsizetype kDigestTitles = 15;

// Initialised before kReadWording, which copies it, so the order of the two matters.
const QString kService = QStringLiteral("Notion");

// Lists 401 alone, unlike Linear's wording: with Notion a 403 means the integration lacks a
// permission, not that its token is wrong.
const ConnectorReply::ReadWording kReadWording{
    QStringLiteral("Error querying Notion: "),
    QStringLiteral("Error: no HTTP response from Notion"),
    {401},
    [](int) {
        return QStringLiteral("Error: Notion rejected the API key. Re-check Settings \u2192 Tools \u2192 Notion.");
    },
    false,
    QStringLiteral("Error: Notion HTTP "),
    kService,
    QStringLiteral("Narrow the query."),
};

const ConnectorReply::TestWording kTestWording{
    {401},
    [](int) { return QStringLiteral("Token rejected. Check Settings \u2192 Tools \u2192 Notion."); },
    std::nullopt,
};

bool isId(qsizetype length)
{
    // A UUID is 32 hexadecimal digits, or 36 characters with its four dashes. Only the length is
    // tested, not the characters.
    return length == 32 || length == 36;
}

// A text member of `object`, when it is one.
std::optional<QString> text(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// The "plain_text" of the first rich-text object of `richText`, when it is a non-empty array of
// objects.
std::optional<QString> firstPlainText(const QJsonValue &richText)
{
    const std::optional<QList<QJsonObject>> segments = ConnectorReply::objects(richText);
    if (!segments || segments->isEmpty())
        return std::nullopt;
    // Notion splits a text into segments where its styling changes, and only the first is used:
    // "Road" in bold followed by "map" gives "Road".
    return text(segments->first(), QLatin1String("plain_text"));
}

}  // namespace

const QString NotionConnector::apiRootKey = QStringLiteral("notionAPIBaseURL");
const QString NotionConnector::publishedAPIRoot = QStringLiteral("https://api.notion.com");

NotionConnector NotionConnector::fromSettings(const SettingsStore &settings)
{
    return NotionConnector{ConnectorHttp::apiRoot(settings.defaults(), apiRootKey, publishedAPIRoot)};
}

QString NotionConnector::notConfigured()
{
    return QStringLiteral("Error: Notion is not configured. Settings \u2192 Tools \u2192 Notion.");
}

QUrl NotionConnector::endpoint(const QString &path, const QList<std::pair<QString, QString>> &query) const
{
    // Paths start with a slash and go in without "/v1". IDs must have passed through
    // ConnectorHttp::pathSegment before they are put into a path.
    return ConnectorHttp::endpoint(apiRoot, QStringLiteral("/v1") + path, query);
}

// Reads the members before it returns the task, so it needs no copy of the object, unlike the
// coroutines that call it.
QCoro::Task<HttpOutcome> NotionConnector::send(QUrl url, QByteArray verb, QByteArray body, QString token,
                                               std::chrono::milliseconds limit) const
{
    QNetworkRequest request = ConnectorHttp::request(url);
    // Notion requires this header, and it fixes the shape of the replies. plainTitle and
    // fetchSchemaDigest read that shape, "database" objects included, so they must be checked
    // again if the value changes.
    request.setRawHeader("Notion-Version", "2022-06-28");
    request.setRawHeader("Content-Type", "application/json");
    const ConnectorCredential credential{"Authorization", QStringLiteral("Bearer "), token,
                                         QStringLiteral("Notion API key")};
    return ConnectorHttp::send(network, std::move(request), credential, std::move(verb), std::move(body), limit,
                               kService);
}

QCoro::Task<QString> NotionConnector::search(QString query, std::optional<QString> type, QString token) const
{
    // Kept in the coroutine's frame because the connector itself may be gone once the reply
    // arrives; the other coroutines here do the same.
    const NotionConnector self = *this;
    if (token.isEmpty())
        co_return notConfigured();
    QJsonObject body{{QStringLiteral("query"), query}, {QStringLiteral("page_size"), 20}};
    // The comparison is exact, and an absent type equals neither word. Anything else, "Page" for
    // instance, sets no filter, so the search covers pages and databases alike.
    if (type == u"page" || type == u"database")
        body.insert(
            QStringLiteral("filter"),
            QJsonObject{{QStringLiteral("property"), QStringLiteral("object")}, {QStringLiteral("value"), *type}});
    co_return co_await self.post(QStringLiteral("/search"), body,
                                 QStringLiteral("Notion search results for \"") + query + QStringLiteral("\":"), token);
}

QCoro::Task<QString> NotionConnector::queryDatabase(QString id, std::optional<QString> filter, QString token) const
{
    const NotionConnector self = *this;
    if (token.isEmpty())
        co_return notConfigured();
    const QString database = normalizeID(id);
    // Tested after normalizing, so blank text counts as missing too.
    if (database.isEmpty())
        co_return QStringLiteral("Error: missing 'database_id' parameter");
    QJsonObject body{{QStringLiteral("page_size"), 20}};
    if (filter) {
        const QString trimmed = filter->trimmed();
        // A filter that does not parse is left out: the query still answers, unfiltered.
        if (const std::optional<QJsonValue> parsed = ConnectorReply::parseContainer(trimmed.toUtf8()))
            body.insert(QStringLiteral("filter"), *parsed);
    }
    // An ID that cannot become a path segment leaves the path empty, which post answers with
    // "Error: invalid URL".
    const std::optional<QString> segment = ConnectorHttp::pathSegment(database);
    const QString path = segment ? QStringLiteral("/databases/") + *segment + QStringLiteral("/query") : QString();
    co_return co_await self.post(path, body,
                                 QStringLiteral("Notion database ") + database + QStringLiteral(" results:"), token);
}

QCoro::Task<QString> NotionConnector::post(QString path, QJsonObject body, QString title, QString token) const
{
    const NotionConnector self = *this;
    // The empty path has to be caught before endpoint, which would otherwise append nothing to
    // "/v1" and address the API's root.
    const QUrl url = path.isEmpty() ? QUrl() : self.endpoint(path);
    if (!url.isValid())
        co_return QStringLiteral("Error: invalid URL");
    const HttpOutcome outcome
        = co_await self.send(url, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), token, self.limits.tools);
    if (const std::optional<QString> failure = ConnectorReply::readFailure(outcome, kReadWording))
        co_return *failure;
    // Stays default-constructed when the body does not parse, so the title is still followed by
    // what formatResults gives for that.
    FetchResult result;
    if (const std::optional<QJsonValue> json = ConnectorReply::parseContainer(outcome.body))
        result = {FetchResult::Kind::json, *json, {}, {}};
    co_return title + QStringLiteral("\n\n") + formatResults(result, kListKeep);
}

// Reports the outcome as a kind instead of a finished text, because getPage must tell a transport
// failure from an HTTP error reply to decide between one error and two sections.
QCoro::Task<NotionConnector::FetchResult> NotionConnector::fetchJSON(QUrl url, QString token) const
{
    const NotionConnector self = *this;
    if (!url.isValid())
        co_return FetchResult{};
    const HttpOutcome outcome = co_await self.send(url, "GET", {}, token, self.limits.tools);
    if (outcome.failure)
        co_return FetchResult{FetchResult::Kind::failed, {}, {}, *outcome.failure};
    // Comes before the test for truncation, so an error reply that was cut short still shows its
    // text instead of being called too large. The body is kept as bytes and decoded in
    // formatResults.
    if (outcome.status == 0 || ConnectorReply::isHttpError(outcome.status))
        co_return FetchResult{FetchResult::Kind::raw, {}, outcome.wholeCharacterBody(), {}};
    // JSON that was cut off would not parse, and the reader would not learn that size was the
    // reason.
    if (outcome.truncated)
        co_return FetchResult{FetchResult::Kind::tooLarge, {}, {}, {}};
    const std::optional<QJsonValue> json = ConnectorReply::parseContainer(outcome.body);
    if (!json)
        co_return FetchResult{};
    co_return FetchResult{FetchResult::Kind::json, *json, {}, {}};
}

QCoro::Task<QString> NotionConnector::getPage(QString id, QString token) const
{
    const NotionConnector self = *this;
    if (token.isEmpty())
        co_return notConfigured();
    const QString page = normalizeID(id);
    if (page.isEmpty())
        co_return QStringLiteral("Error: missing 'page_id' parameter");
    const std::optional<QString> segment = ConnectorHttp::pathSegment(page);
    // When the ID gives no segment both URLs stay invalid, and fetchJSON returns without sending
    // anything.
    const QUrl pageURL = segment ? self.endpoint(QStringLiteral("/pages/") + *segment) : QUrl();
    // 100 is the most Notion returns at once. Further blocks and the children of nested blocks are
    // not fetched.
    const QUrl blocksURL = segment ? self.endpoint(QStringLiteral("/blocks/") + *segment + QStringLiteral("/children"),
                                                   {{QStringLiteral("page_size"), QStringLiteral("100")}})
                                   : QUrl();
    // Both start now; neither outcome changes the other.
    QCoro::Task<FetchResult> properties = self.fetchJSON(pageURL, token);
    QCoro::Task<FetchResult> blocks = self.fetchJSON(blocksURL, token);
    // QCoro tasks start running when they are called, so awaiting them in turn takes as long as
    // the slower request, not the sum of both. self outlives them, as it belongs to this frame.
    const FetchResult propertiesResult = co_await properties;
    const FetchResult blocksResult = co_await blocks;
    // Only two transport failures collapse into a single error, worded after the first. If one
    // request fails, its section reads "Error: ..." and the other is shown as usual.
    if (propertiesResult.kind == FetchResult::Kind::failed && blocksResult.kind == FetchResult::Kind::failed)
        co_return kReadWording.transport + propertiesResult.failure;
    co_return QStringLiteral("Notion page ") + page + QStringLiteral(":\n\n## Properties\n")
        + formatResults(propertiesResult, kPropertiesKeep) + QStringLiteral("\n\n## Content (top-level blocks)\n")
        + formatResults(blocksResult, kBlocksKeep);
}

QString NotionConnector::formatResults(const FetchResult &result, qsizetype limit)
{
    // Only the json kind leaves the switch and is formatted and cut below; the others return their
    // text at once.
    switch (result.kind) {
    case FetchResult::Kind::nothing:
        return QStringLiteral("(empty)");
    case FetchResult::Kind::raw:
        return ConnectorReply::utf8(result.raw).value_or(QStringLiteral("(unreadable)"));
    case FetchResult::Kind::tooLarge:
        return QStringLiteral("(larger than %1 MB, not read)").arg(kMaxReplyBytes / (1024 * 1024));
    case FetchResult::Kind::failed:
        return QStringLiteral("Error: ") + result.failure;
    case FetchResult::Kind::json:
        break;
    }
    const QJsonObject object = result.json.toObject();
    // Searches, queries and block lists wrap their items in "results", and only that array is
    // shown, without the paging fields around it. A page object has no such member and is shown
    // whole.
    const QJsonValue chosen = result.json.isObject() && object.contains(QLatin1String("results"))
        ? object.value(QLatin1String("results"))
        : result.json;
    const std::optional<QString> text = ConnectorReply::pretty(chosen);
    if (!text)
        return QStringLiteral("(unreadable)");
    return ConnectorReply::cut(*text, limit, QStringLiteral("narrow the query"));
}

QString NotionConnector::normalizeID(const QString &text)
{
    QString id = text.trimmed();
    const QStringList pieces = id.split(u'/', Qt::SkipEmptyParts);
    // The last piece of a link holds the ID, and skipping empty parts lets a trailing slash do no
    // harm. Text consisting of slashes alone gives no pieces and stays as it is.
    if (!pieces.isEmpty())
        id = pieces.last();
    // Has to happen before the length is measured: 32 digits followed by "?pvs=4" would count as
    // 38 and not be recognised.
    if (const qsizetype query = id.indexOf(u'?'); query >= 0)
        id = id.left(query);
    // "Road-map-" followed by 32 digits is reduced to those digits. In a dashed UUID the part
    // after the last dash has 12 characters, so the UUID is kept whole. Text without a dash is
    // passed on whatever its length.
    if (const qsizetype dash = id.lastIndexOf(u'-'); dash >= 0) {
        const QString tail = id.mid(dash + 1);
        if (isId(Graphemes::count(tail)))
            id = tail;
    }
    return id;
}

std::optional<QString> NotionConnector::plainTitle(const QJsonObject &result)
{
    // Databases carry their title at the top level; pages do not, so for them the search goes on
    // among the properties.
    if (const std::optional<QString> title = firstPlainText(result.value(QLatin1String("title"))))
        return title;
    const QJsonValue properties = result.value(QLatin1String("properties"));
    if (!properties.isObject())
        return std::nullopt;
    for (const QJsonValue &property : properties.toObject()) {
        const QJsonObject object = property.toObject();
        // Users can rename the title property, so it is recognised by its type and not by its key.
        // An untitled page has an empty array there and yields none.
        if (object.value(QLatin1String("type")).toString() != u"title")
            continue;
        if (const std::optional<QString> title = firstPlainText(object.value(QLatin1String("title"))))
            return title;
    }
    return std::nullopt;
}

QCoro::Task<ConnectionTestResult> NotionConnector::testConnection(QString token) const
{
    const NotionConnector self = *this;
    if (token.isEmpty())
        co_return ConnectionTestResult::failure(QStringLiteral("Paste your integration token."));
    const QUrl url = self.endpoint(QStringLiteral("/users/me"));
    if (!url.isValid())
        co_return ConnectionTestResult::failure(QStringLiteral("Internal: bad URL."));
    const HttpOutcome outcome = co_await self.send(url, "GET", {}, token, self.limits.quick);
    if (const std::optional<ConnectionTestResult> failure = ConnectorReply::testFailure(outcome, kTestWording))
        co_return *failure;
    const QJsonObject user = QJsonDocument::fromJson(outcome.body).object();
    const std::optional<QString> name = text(user, QLatin1String("name"));
    if (!name)
        co_return ConnectionTestResult::success(QStringLiteral("Connected"));
    const std::optional<QString> workspace
        = text(user.value(QLatin1String("bot")).toObject(), QLatin1String("workspace_name"));
    if (!workspace)
        co_return ConnectionTestResult::success(QStringLiteral("Connected as ") + *name);
    co_return ConnectionTestResult::success(QStringLiteral("Connected as ") + *name + QStringLiteral(" \u00b7 ")
                                            + *workspace);
}

QCoro::Task<std::optional<QString>> NotionConnector::fetchSchemaDigest(QString token) const
{
    const NotionConnector self = *this;
    if (token.isEmpty())
        co_return std::nullopt;
    const QUrl url = self.endpoint(QStringLiteral("/search"));
    if (!url.isValid())
        co_return std::nullopt;
    // One request of at most 50 results feeds both lists; later results are not fetched.
    const QJsonObject body{{QStringLiteral("page_size"), 50}, {QStringLiteral("query"), QString()}};
    const HttpOutcome outcome
        = co_await self.send(url, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), token, self.limits.quick);
    if (!outcome.isSuccess() || outcome.truncated)
        co_return std::nullopt;
    const std::optional<QList<QJsonObject>> results
        = ConnectorReply::objects(QJsonDocument::fromJson(outcome.body).object().value(QLatin1String("results")));
    if (!results)
        co_return std::nullopt;

    QStringList databases;
    QStringList pages;
    for (const QJsonObject &result : *results) {
        const std::optional<QString> kind = text(result, QLatin1String("object"));
        const std::optional<QString> title = plainTitle(result);
        // plainTitle may return a title that is set but empty, so both cases are tested; otherwise
        // the joined list would show gaps.
        if (!kind || !title || title->isEmpty())
            continue;
        // A result of another kind gets a null list and is dropped by the next test.
        QStringList *list = *kind == u"page" ? &pages : *kind == u"database" ? &databases : nullptr;
        // The limit holds for each list separately: 20 pages and 3 databases give 15 and 3 titles,
        // the first ones in reply order.
        if (list && list->size() < kDigestTitles)
            list->append(*title);
    }
    QStringList lines;
    if (!databases.isEmpty())
        lines.append(QStringLiteral("Databases: ") + databases.join(QStringLiteral(", ")));
    if (!pages.isEmpty())
        lines.append(QStringLiteral("Pages: ") + pages.join(QStringLiteral(", ")));
    // With no usable title the prompt gets nothing, not a heading without content.
    if (lines.isEmpty())
        co_return std::nullopt;
    co_return QStringLiteral("Notion content the integration can see:\n") + lines.join(u'\n');
}
