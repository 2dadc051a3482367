#pragma once

#include "canceltoken.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

// The most any web tool reads of one reply; the rest is never received.
inline constexpr qint64 kMaxReplyBytes = 5 * 1024 * 1024;

// What one exchange came to: an HTTP response (status and body, at most the byte cap), or a
// transport failure with its description.
struct HttpOutcome {
    int status = 0;  // 0 when no HTTP response arrived
    QByteArray body;
    bool truncated = false;  // the body went on past the byte cap and was not read further
    std::optional<QString> failure;

    bool isSuccess() const
    {
        return !failure && status >= 200 && status <= 299;
    }
    // The body without the UTF-8 sequence the byte cap may have cut in two, so that a cut reply
    // still decodes as UTF-8.
    QByteArray wholeCharacterBody() const;
};

// One request read with bounds: an idle time-out (no bytes for that long), a total time-out and
// a byte cap, enforced while the body arrives: past the cap the reply is aborted and what was
// read is kept. A body that cannot be decoded under a 2xx status (a "gzip" that is not, one that
// inflates past the cap) is a failure that says so at once. The manager must live on the calling
// thread.
class HttpExchange {
public:
    struct Limits {
        std::chrono::milliseconds idleTimeout;
        std::chrono::milliseconds totalTimeout = std::chrono::seconds(120);
        qint64 maxBytes = kMaxReplyBytes;
    };

    // Why the body of a reply under a 2xx status could not be decoded (a "gzip" that is not, one
    // that inflates past the request's threshold); none while it is fine. Known at the reply's
    // error, which comes long before its end.
    static std::optional<QString> decodingFailure(const QNetworkReply &reply);

    // `verb` "GET" sends no body. Cancelling `cancel` aborts the request; the outcome is then the
    // failure "The request was cancelled.".
    static QCoro::Task<HttpOutcome> send(QPointer<QNetworkAccessManager> network, QNetworkRequest request,
                                         QByteArray verb, QByteArray body, Limits limits,
                                         CancelToken cancel = CancelToken());
};
