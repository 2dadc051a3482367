#pragma once

#include "connectiontestresult.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

class SettingsStore;
struct HttpOutcome;

// The link to the user's Frappe or ERPNext site over its REST API, as one plain value: the base
// URL and the key pair as the user entered them, never trimmed. Every request carries
// "token key:secret", asks for JSON, keeps no cookies and follows redirects only within the
// site's origin; DocTypes and names go into paths as single percent-encoded segments. No
// operation throws: failures are texts for the model, a failed ConnectionTestResult, or none.
// Each operation copies the client before it first waits, so a temporary client may go while
// the operation runs. Runs on the thread of its network access manager.
struct FrappeClient {
    // One message of a ticket's e-mail thread.
    struct ThreadMessage {
        bool fromCustomer = true;  // false when the site sent it
        QString when;  // "YYYY-MM-DD HH:MM", or empty
        QString sender;
        QString text;  // never empty

        bool operator==(const ThreadMessage &) const = default;
    };

    // How long the exchanges may take, from the first byte sent to the last one read.
    struct TimeLimits {
        std::chrono::milliseconds tools = std::chrono::seconds(20);  // reads, updates and tags for the model
        std::chrono::milliseconds quick = std::chrono::seconds(10);  // the test, the thread and the digest
    };

    QString baseURL;
    QString apiKey;
    QString apiSecret;
    TimeLimits limits = {};
    // Null: the calling thread's shared manager.
    QPointer<QNetworkAccessManager> network = {};

    static FrappeClient fromSettings(const SettingsStore &settings);

    // All three fields are set; a field of blanks counts as set.
    bool isConfigured() const;
    // The base URL without one trailing "/".
    QString siteRoot() const;
    // A warning for the settings when the key pair would travel unencrypted: a plain-http base
    // URL to a host other than this machine. None otherwise.
    static std::optional<QString> transportWarning(const QString &baseURL);

    // "frappe_list": at most 100 records of a DocType, all fields unless some are named.
    QCoro::Task<QString> list(QString doctype, std::optional<QString> filters, std::optional<QString> fields,
                              qint64 limit) const;
    // "frappe_get": one document.
    QCoro::Task<QString> get(QString doctype, QString name) const;
    // The settings' test: who the site says the key pair belongs to.
    QCoro::Task<ConnectionTestResult> testConnection() const;
    // The e-mail thread of a document, oldest first, at most `limit` messages; empty on any
    // failure.
    QCoro::Task<QList<ThreadMessage>> fetchThread(QString doctype, QString name, qint64 limit) const;
    // Writes the fields, then reports those the site's reply shows as stored and names the ones
    // it ignored.
    QCoro::Task<ConnectionTestResult> updateDocument(QString doctype, QString name, QJsonObject fields) const;
    // Adds or removes a tag through the whitelisted method `method`; `successVerb` begins the
    // success text.
    QCoro::Task<ConnectionTestResult> callTagMethod(QString method, QString doctype, QString name, QString tag,
                                                    QString successVerb) const;
    // The DocTypes the site lets the key pair read, grouped by module, for the system prompt.
    QCoro::Task<std::optional<QString>> fetchSchemaDigest() const;

    // The shared GET of the two reads.
    QCoro::Task<QString> perform(QUrl url, QString title) const;
    // The title, an empty line and the reply's "data" (or the whole reply) as pretty JSON with
    // sorted keys, cut at 12,000 characters; a reply that is not JSON comes whole as text.
    static QString formatResponse(const QByteArray &body, const QString &title);

    // The model's filters as one list of [field, operator, value] triples when they can be read
    // as such, else the trimmed text as given.
    static std::optional<QString> normalizedFilters(const std::optional<QString> &filters);
    // The model's field names as a compact JSON list; none asks for every field.
    static std::optional<QString> normalizedFields(const std::optional<QString> &fields);
    // The decoded text when `text` is a JSON string holding an array or object.
    static std::optional<QString> unwrapJSONString(const QString &text);
    static QList<QJsonArray> collectFilterTriples(const QJsonValue &value);
    static std::optional<QJsonArray> filterTriple(const QJsonObject &object);

    static std::optional<ThreadMessage> threadMessage(const QJsonObject &record);
    // Line breaks from <br> and </p>, every other tag a blank, six entities decoded in one pass,
    // blanks and empty lines folded, the ends trimmed.
    static QString htmlToText(const QString &html);

    // Each pair as key=value, both percent-encoded except for letters, marks and digits.
    static QStringList formEncode(const QList<std::pair<QString, QString>> &pairs);

private:
    using QueryItems = QList<std::pair<QString, QString>>;

    // The site root followed by `path` (already encoded) and the query items; invalid when the
    // result is not an http(s) URL with a host, or the base brings a query or fragment of its own.
    QUrl endpoint(const QString &path, const QueryItems &query = {}) const;
    // One value as one path segment; none for "." and "..", which would move up the path.
    static std::optional<QString> pathSegment(const QString &value);
    // The path of a document: "/api/resource/" + DocType + "/" + name, both as segments.
    static std::optional<QString> documentPath(const QString &doctype, const QString &name);
    // The start of every request: the key pair, JSON accepted, no cookies, same-origin redirects.
    QNetworkRequest request(const QUrl &url) const;
    // Sends it and reads the reply within `limit`, at most the common byte cap of a reply.
    QCoro::Task<HttpOutcome> send(QNetworkRequest request, QByteArray verb, QByteArray body,
                                  std::chrono::milliseconds limit) const;
};
