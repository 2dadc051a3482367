#pragma once

#include "connectiontestresult.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class SettingsStore;
struct HttpOutcome;

// Read access to the pages and databases a Notion integration was shared, over the service's REST
// API. The value holds where the API is and how long requests may take; every operation takes the
// integration token as the settings hold it, only tested for being empty, and sends it to the
// API's own origin only. Ids go into paths as single percent-encoded segments. No operation throws:
// failures are texts for the model, a failed ConnectionTestResult, or none. Each operation copies
// the value before it first waits. Runs on the thread of its network access manager.
struct NotionConnector {
    // What one read came to: nothing (no address, a body that does not parse), the JSON of a 2xx
    // reply, the raw body of any other reply, a 2xx reply past the byte cap, or a request that
    // failed (no connection, a time-out, a refused redirect, a body that cannot be decoded).
    struct FetchResult {
        enum class Kind { nothing, json, raw, tooLarge, failed };
        Kind kind = Kind::nothing;
        QJsonValue json;
        QByteArray raw;
        QString failure;  // why it failed, for `failed`
    };

    struct TimeLimits {
        std::chrono::milliseconds tools = std::chrono::seconds(20);  // the three reads for the model
        std::chrono::milliseconds quick = std::chrono::seconds(10);  // the test and the digest
    };

    // The user-defaults key that moves the API to another root, and the published one.
    static const QString apiRootKey;  // "notionAPIBaseURL"
    static const QString publishedAPIRoot;

    QString apiRoot = publishedAPIRoot;
    TimeLimits limits = {};
    // Null: the calling thread's shared manager.
    QPointer<QNetworkAccessManager> network = {};

    static NotionConnector fromSettings(const SettingsStore &settings);
    static QString notConfigured();

    // "notion_search": pages and databases matching the query; `type` "page" or "database"
    // narrows it to one kind.
    QCoro::Task<QString> search(QString query, std::optional<QString> type, QString token) const;
    // "notion_query_database": the first rows of a database; a filter text that parses as JSON
    // goes with the query, any other is left out. A blank id is refused before anything is sent.
    QCoro::Task<QString> queryDatabase(QString id, std::optional<QString> filter, QString token) const;
    // "notion_get_page": the page object and its top-level blocks, read side by side. A section
    // whose request failed says why; when both failed the whole read is an error. A blank id is
    // refused before anything is sent.
    QCoro::Task<QString> getPage(QString id, QString token) const;
    // The settings' test: whom the token belongs to.
    QCoro::Task<ConnectionTestResult> testConnection(QString token) const;
    // The titles of the databases and pages the integration sees, for the system prompt.
    QCoro::Task<std::optional<QString>> fetchSchemaDigest(QString token) const;

    // The shared POST of the search and the database query: `path` below the API's "/v1".
    QCoro::Task<QString> post(QString path, QJsonObject body, QString title, QString token) const;
    // One GET of a page read.
    QCoro::Task<FetchResult> fetchJSON(QUrl url, QString token) const;
    // A read as the model sees it: the "results" of a list (or the whole reply) as pretty JSON
    // with sorted keys, cut at `limit` characters; a raw reply whole.
    static QString formatResults(const FetchResult &result, qsizetype limit);
    // The id in a pasted page or database address, or the trimmed text as it is.
    static QString normalizeID(const QString &text);
    // The first segment of a search result's title.
    static std::optional<QString> plainTitle(const QJsonObject &result);

private:
    // The API's "/v1" followed by `path` (already encoded) and the query items.
    QUrl endpoint(const QString &path, const QList<std::pair<QString, QString>> &query = {}) const;
    // The token, the API version and JSON both ways.
    QCoro::Task<HttpOutcome> send(QUrl url, QByteArray verb, QByteArray body, QString token,
                                  std::chrono::milliseconds limit) const;
};
