#pragma once

#include "connectiontestresult.h"
#include "fakehttpserver.h"
#include "testdata.h"

#include <QCoroTask>
#include <QString>

// What the connector tests share: replies of the fake services and the texts the clients make
// of them.

template <typename T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

inline QString described(const ConnectionTestResult &result)
{
    return (result.isSuccess() ? QStringLiteral("success: ") : QStringLiteral("failure: ")) + result.message;
}

// A recorded reply of a service, from tests/data.
inline FakeResponse recorded(const QString &file, int status = 200)
{
    return FakeResponse::reply(status, TestData::read(file));
}

// A reply that begins and then sends nothing more.
inline FakeResponse stalled()
{
    FakeResponse response = FakeResponse::stream({"{\"results\":"}, 0, "application/json");
    response.ending = FakeResponse::Ending::Stall;
    return response;
}

// A reply that goes on past the byte cap of every connector.
inline FakeResponse oversized()
{
    FakeResponse response = FakeResponse::stream(QList<QByteArray>(100, QByteArray(65536, ' ')), 0);
    response.framing = FakeResponse::Framing::ContentLength;
    response.contentLength = qint64(1) << 30;
    response.ending = FakeResponse::Ending::Stall;
    return response;
}

// A redirect to `elsewhere`, another origin.
inline FakeResponse redirectTo(const FakeHttpServer &elsewhere)
{
    return FakeResponse::reply(302, "").withHeader("Location", elsewhere.url(QStringLiteral("/landing")).toEncoded());
}

// What a client reports for that redirect, which it does not follow.
inline QString redirectRefused(const FakeHttpServer &elsewhere)
{
    return QStringLiteral("The server redirected the request to ") + elsewhere.baseUrl()
        + QStringLiteral(", another origin; it was not sent there.");
}
