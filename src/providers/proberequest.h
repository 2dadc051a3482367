#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QUrl>

#include <chrono>
#include <optional>

namespace QCoro {
template <typename T>
class Task;
}

// What a short request to a local server brought back.
struct ProbeReply {
    // An HTTP status arrived; `status` is only meaningful then.
    bool answered = false;
    int status = 0;
    QByteArray body;
    // The exchange did not complete: no connection, the time limit, the body cap, or a
    // connection lost in the middle. A refusal status alone is not a failure.
    bool failed = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// One short GET or POST with a hard time limit for the whole exchange and a capped body, on the
// calling thread's network access manager. It never throws; every failure is in the reply.
class ProbeRequest {
public:
    enum class Body { Read, Skip };

    static constexpr qint64 maxBodyBytes = 8 * 1024 * 1024;

    static QCoro::Task<ProbeReply> get(QUrl url, std::chrono::milliseconds limit, Body body);
    static QCoro::Task<ProbeReply> postJson(QUrl url, QByteArray json, std::chrono::milliseconds limit);

private:
    static QCoro::Task<ProbeReply> exchange(QUrl url, std::optional<QByteArray> json, std::chrono::milliseconds limit,
                                            Body body);
};
