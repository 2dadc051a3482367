#pragma once

#include "aiservice.h"
#include "linesplitter.h"
#include "networkerror.h"
#include "providertimeouts.h"
#include "responsehandler.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace QCoro {
template <typename T>
class Task;
}
class QNetworkReply;

// One streamed HTTP POST whose response body is read line by line as it arrives.
//
// It runs as a detached task on the calling thread's network access manager and owns its reply
// and the producer end of the event stream, so it runs to its end whatever the consumer does:
// a consumer that stops reading only makes later events go nowhere. The stream ends exactly
// once: normally after the body, or with the handler's error, a refusal, a transport error, the
// idle or total time-out, or the body cap. After an early end the rest of the response is read
// and dropped.
class StreamingRequest {
public:
    struct Options {
        QNetworkRequest request;  // URL, headers and redirect policy, set by the client
        QByteArray body;
        ProviderTimeouts timeouts;
        qint64 maxBodyBytes = 32 * 1024 * 1024;
        qint64 maxRefusalBodyBytes = 1024 * 1024;
        // A body whose last line has no line break was cut off, unless the handler knows that
        // line as complete. The network layer does not always report a chunked body that loses
        // its connection, and in a stream of events that last line is never complete.
        bool lastLineNeedsBreak = true;
    };

    static void post(Options options, EventSink sink, std::unique_ptr<ResponseHandler> handler);

    ~StreamingRequest();
    StreamingRequest(const StreamingRequest &) = delete;
    StreamingRequest &operator=(const StreamingRequest &) = delete;

private:
    enum class Stop { None, Deadline, BodyCap };
    enum class Phase { BeforeAnswer, InAnswer };

    StreamingRequest(Options options, EventSink sink, std::unique_ptr<ResponseHandler> handler);

    static QCoro::Task<void> run(std::unique_ptr<StreamingRequest> self);
    QCoro::Task<void> exchange();
    QCoro::Task<void> readBody();
    QCoro::Task<void> refuse(int status);
    QCoro::Task<void> drain();
    // Feeds what has arrived to the handler; false once reading must stop.
    bool feedAvailable();
    void abort(Stop reason);
    void endWithTransferError(Phase phase = Phase::InAnswer);
    NetworkError transferError() const;

    Options m_options;
    EventSink m_sink;
    std::unique_ptr<ResponseHandler> m_handler;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    LineSplitter m_lines;
    qint64 m_bytesRead = 0;
    Stop m_stop = Stop::None;
};
