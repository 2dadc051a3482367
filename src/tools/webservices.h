#pragma once

#include "httpexchange.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

// Where the web tools send their requests: the base URL (scheme, host, port) of each service and
// the network access manager to use. Tests point the bases at loopback servers.
struct WebServices {
    QUrl firecrawl = QUrl(QStringLiteral("https://api.firecrawl.dev"));
    QUrl brave = QUrl(QStringLiteral("https://api.search.brave.com"));
    QUrl serper = QUrl(QStringLiteral("https://google.serper.dev"));
    QUrl bing = QUrl(QStringLiteral("https://api.bing.microsoft.com"));
    QUrl instantAnswer = QUrl(QStringLiteral("https://api.duckduckgo.com"));
    // Null: the process-wide manager of the GUI thread.
    QPointer<QNetworkAccessManager> network;
    // How long a whole request may take, however steadily its reply trickles in.
    std::chrono::milliseconds deadline = std::chrono::seconds(120);

    QNetworkAccessManager *networkAccess() const;
    // The bounds of one request that may wait `idle` for the next bytes.
    HttpExchange::Limits limits(std::chrono::milliseconds idle) const
    {
        return {.idleTimeout = idle, .totalTimeout = deadline};
    }

    // `path` below `base`; an invalid URL when the base is not an absolute http(s) URL.
    static QUrl endpoint(const QUrl &base, const QString &path);

    // A request to `url` with `key` after `prefix` in `header`. It follows redirects only within
    // the origin, so the key never reaches another host. Nullopt when the key holds characters a
    // header cannot carry: then nothing may be sent, and the tool answers unusableKeyText().
    static std::optional<QNetworkRequest> keyedRequest(const QUrl &url, const QByteArray &header,
                                                       const QByteArray &prefix, const QString &key);
    static QString unusableKeyText(const QString &keyName);
};
