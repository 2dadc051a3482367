#pragma once

#include "connectiontestresult.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

class SettingsStore;
struct HttpOutcome;

// Read access to the user's Airtable bases, tables and records over version 0 of the service's
// REST API. The value holds where the API is and how long requests may take; every operation takes
// the personal access token as the settings hold it, only tested for being empty, and sends it to
// the API's own origin only. Base, table and record ids go into paths as single percent-encoded
// segments, so a table name with "/" stays one name. No operation throws: failures are texts for
// the model, a failed ConnectionTestResult, or none. Each operation copies the value before it
// first waits. Runs on the thread of its network access manager.
struct AirtableConnector {
    struct TimeLimits {
        std::chrono::milliseconds tools = std::chrono::seconds(20);  // the reads for the model
        std::chrono::milliseconds quick = std::chrono::seconds(10);  // the test and the base list of the digest
        std::chrono::milliseconds tables = std::chrono::seconds(8);  // each table list of the digest
    };

    // The user-defaults key that moves the API to another root, and the published one.
    static const QString apiRootKey;  // "airtableAPIBaseURL"
    static const QString publishedAPIRoot;

    QString apiRoot = publishedAPIRoot;
    TimeLimits limits = {};
    // Null: the calling thread's shared manager.
    QPointer<QNetworkAccessManager> network = {};

    static AirtableConnector fromSettings(const SettingsStore &settings);
    static QString notConfigured();

    // "airtable_list_tables": the tables of a base with their fields.
    QCoro::Task<QString> listTables(QString baseID, QString token) const;
    // "airtable_list_records": the first records of a table, at most `limit` (bounded to 1 to
    // 100), filtered by a formula and narrowed to the comma-separated field names when given.
    QCoro::Task<QString> listRecords(QString baseID, QString table, std::optional<QString> formula,
                                     std::optional<QString> fields, qint64 limit, QString token) const;
    // "airtable_get_record": one record.
    QCoro::Task<QString> getRecord(QString baseID, QString table, QString recordID, QString token) const;
    // A read of `path` (below the API root, already encoded), shown under `title`; the token is
    // not tested here.
    QCoro::Task<QString> get(QString path, QString title, QString token) const;
    // The shared GET of every read for the model.
    QCoro::Task<QString> send(QUrl url, QString title, QString token) const;
    // The settings' test: whom the token belongs to.
    QCoro::Task<ConnectionTestResult> testConnection(QString token) const;
    // The first five bases with their first six tables, for the system prompt.
    QCoro::Task<std::optional<QString>> fetchSchemaDigest(QString token) const;
    // The table names of a base; empty on any failure.
    QCoro::Task<QStringList> tableNames(QString baseID, QString token) const;

    // The title, an empty line and the reply's "records", "bases" or "tables" (or the whole
    // reply) as pretty JSON with sorted keys, cut at 12,000 characters; a reply that is not JSON
    // comes whole as text.
    static QString formatResponse(const QByteArray &body, const QString &title);

private:
    // The token and JSON accepted; `agent` names the program, as the reads for the model do.
    QCoro::Task<HttpOutcome> fetch(QUrl url, QString token, std::chrono::milliseconds limit, bool agent) const;
};
