#pragma once

#include "fakehttpserver.h"
#include "webservices.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QStringList>
#include <QTcpServer>

// Every service of the web tools at one loopback server.
inline WebServices servicesAt(const FakeHttpServer &server, QNetworkAccessManager *network)
{
    WebServices services;
    services.firecrawl = services.brave = services.serper = services.bing = services.instantAnswer
        = QUrl(server.baseUrl());
    services.network = network;
    return services;
}

// The query items as a form-decoding server reads them: "+" is a blank, then percent-decoding.
inline QList<std::pair<QString, QString>> decodedQuery(const RecordedRequest &request)
{
    QList<std::pair<QString, QString>> items;
    const qsizetype question = request.target.indexOf('?');
    if (question < 0)
        return items;
    for (QByteArray item : request.target.mid(question + 1).split('&')) {
        item.replace('+', ' ');
        const qsizetype equals = item.indexOf('=');
        items.append(
            {QString::fromUtf8(QByteArray::fromPercentEncoding(item.left(equals))),
             QString::fromUtf8(QByteArray::fromPercentEncoding(equals < 0 ? QByteArray() : item.mid(equals + 1)))});
    }
    return items;
}

// A loopback port with nothing listening on it.
inline quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}
