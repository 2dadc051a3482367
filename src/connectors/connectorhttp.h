#pragma once

#include "httpexchange.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

class UserDefaults;

// A credential as a connector request carries it: one header, a scheme word in front of the
// value, and the name the user knows it by.
struct ConnectorCredential {
    QByteArray header;  // "Authorization"
    QString prefix;  // "Bearer ", or empty for a key sent bare
    QString value;  // as the settings hold it, untrimmed
    QString name;  // "Notion API key", for the refusal
};

// What the workplace connectors share on the wire: their addresses, the start of every request
// and the bounded exchange. Runs on the thread of the network access manager it is given.
namespace ConnectorHttp {

using QueryItems = QList<std::pair<QString, QString>>;

// The API root a connector reaches its service at: the text stored under `key` in the user
// defaults, trimmed and without trailing slashes, or `published` when the key is missing. An
// empty stored text gives an empty root, which no request can be built on.
QString apiRoot(const UserDefaults &defaults, const QString &key, const QString &published);
// `root` followed by `path` (already encoded) and the query items, every name and value
// percent-encoded ("+" too: servers read a bare "+" in a query as a blank). Invalid when the
// result is not an http(s) URL with a host, or the root brings a query or fragment of its own.
QUrl endpoint(const QString &root, const QString &path, const QueryItems &query = {});
// One outside value as one path segment: everything but the unreserved characters encoded, so a
// value can never add a segment or a query; none for "." and "..", which would move up the path.
std::optional<QString> pathSegment(const QString &value);
// The start of every request: JSON accepted, no cookies, redirects within the origin only, so a
// credential never reaches another host.
QNetworkRequest request(const QUrl &url);
// Puts the credential into its header, sends the request and reads the reply within `limit`, at
// most the common byte cap. A credential that no header can carry is never sent: the outcome is a
// failure that names it. `service` names the peer in the debug log, which shows no query and no
// header. `verb` "GET" sends no body. Null `network`: the calling thread's shared manager.
QCoro::Task<HttpOutcome> send(QPointer<QNetworkAccessManager> network, QNetworkRequest request,
                              ConnectorCredential credential, QByteArray verb, QByteArray body,
                              std::chrono::milliseconds limit, QString service);

}  // namespace ConnectorHttp
