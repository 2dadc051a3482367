#pragma once

#include "connectiontestresult.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class SettingsStore;
struct HttpOutcome;

// Read access to a Linear workspace (issues, projects, teams, workflow states) over the
// service's GraphQL API. The value holds where the API is and how long requests may take; every
// operation takes the personal API key as the settings hold it, only tested for being empty, and
// sends it to the API's own origin only. The model's values travel as GraphQL variables, never as
// query text. No operation throws: failures are texts for the model, a failed ConnectionTestResult,
// or none. Each operation copies the value before it first waits. Runs on the thread of its
// network access manager.
struct LinearConnector {
    // One GraphQL request: fixed query text, and the values it declares as variables.
    struct Request {
        QString query;
        QJsonObject variables;
    };

    struct TimeLimits {
        std::chrono::milliseconds tools = std::chrono::seconds(20);  // the three reads for the model
        std::chrono::milliseconds quick = std::chrono::seconds(10);  // the test and the digest
    };

    // The user-defaults key that moves the API to another root, and the published one.
    static const QString apiRootKey;  // "linearAPIBaseURL"
    static const QString publishedAPIRoot;
    // The web domain of pasted issue links.
    static const QString webDomain;

    QString apiRoot = publishedAPIRoot;
    TimeLimits limits = {};
    // Null: the calling thread's shared manager.
    QPointer<QNetworkAccessManager> network = {};

    static LinearConnector fromSettings(const SettingsStore &settings);
    static QString notConfigured();

    // "linear_search_issues": issues whose title or description contains the text, in a state of
    // that name, in a project whose name contains the project text; at most `limit` (bounded to 1
    // to 50). A value absent or blank adds no condition.
    QCoro::Task<QString> searchIssues(std::optional<QString> query, std::optional<QString> status,
                                      std::optional<QString> project, qint64 limit, QString apiKey) const;
    // "linear_get_issue": one issue with its first 20 comments.
    QCoro::Task<QString> getIssue(QString identifier, QString apiKey) const;
    // "linear_list_projects": the first 50 projects, of one team when its key is given.
    QCoro::Task<QString> listProjects(std::optional<QString> team, QString apiKey) const;
    // The settings' test: whom the key belongs to.
    QCoro::Task<ConnectionTestResult> testConnection(QString apiKey) const;
    // The teams and workflow states, for the system prompt.
    QCoro::Task<std::optional<QString>> fetchSchemaDigest(QString apiKey) const;

    // The shared POST of the three reads.
    QCoro::Task<QString> post(Request request, QString title, QString apiKey) const;
    // The title, an empty line and the nodes of the one field asked for (or the whole "data") as
    // pretty JSON with sorted keys, cut at 12,000 characters; GraphQL errors as one error text.
    static QString formatResponse(const QByteArray &body, const QString &title);
    // The identifier in a pasted issue link ("ENG-123"), or the trimmed text as it is.
    static QString normalizeIdentifier(const QString &text);

    // The requests of the three reads, their values trimmed; blank ones are left out.
    static Request issueSearch(const std::optional<QString> &query, const std::optional<QString> &status,
                               const std::optional<QString> &project, qint64 limit);
    static Request issue(const QString &identifier);
    static Request projects(const std::optional<QString> &team);

private:
    // The key, JSON both ways; `agent` names the program, as the reads for the model do.
    QCoro::Task<HttpOutcome> send(Request request, QString apiKey, std::chrono::milliseconds limit, bool agent) const;
};
