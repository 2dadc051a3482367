#pragma once

#include "fakehttpserver.h"
#include "webservices.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QStringList>

// Every service of the web tools at one loopback server.
inline WebServices servicesAt(const FakeHttpServer &server, QNetworkAccessManager *network)
{
    WebServices services;
    services.firecrawl = services.brave = services.serper = services.bing = services.instantAnswer
        = QUrl(server.baseUrl());
    services.network = network;
    return services;
}

// The query items as a form-decoding server reads them.
inline QList<std::pair<QString, QString>> decodedQuery(const RecordedRequest &request)
{
    return request.decodedQuery();
}

// A loopback port with nothing listening on it.
inline quint16 closedPort()
{
    return FakeHttpServer::closedPort();
}
