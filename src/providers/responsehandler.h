#pragma once

#include "aiservice.h"
#include "networkerror.h"

#include <QByteArray>
#include <exception>

// What a client makes of one streamed response. One instance per call, so it can keep that
// call's reading state. A handler may end the stream early (sink.fail / sink.finish); the
// request then stops reading.
class ResponseHandler {
public:
    virtual ~ResponseHandler() = default;

    // A 2xx status arrived; the body follows line by line.
    virtual void started(int status)
    {
        Q_UNUSED(status);
    }
    // One line of a 2xx body, without its line break.
    virtual void line(const QByteArray &line, EventSink &sink) = 0;
    // The 2xx body ended normally, after its last line. The stream finishes after this unless
    // the handler ended it.
    virtual void finished(EventSink &sink)
    {
        Q_UNUSED(sink);
    }

    // A 2xx body ended normally but its last line had no line break: whether that line is whole
    // all the same (a record that itself says the answer is complete). Otherwise the line counts
    // as cut off.
    virtual bool isCompleteLastLine(const QByteArray &line) const
    {
        Q_UNUSED(line);
        return false;
    }

    // Whether the body of a refusal is read (capped) and handed to refused().
    virtual bool readsRefusalBody() const
    {
        return false;
    }
    // A status outside 200..299, or 0 for a response that was not HTTP: the error that ends the
    // stream. `body` is empty unless readsRefusalBody().
    virtual std::exception_ptr refused(int status, const QByteArray &body) = 0;
    // The exchange failed before any HTTP status arrived (no connection, a time-out): the error
    // that ends the stream, or null to end it with the transport error itself.
    virtual std::exception_ptr failedBeforeAnswer(const NetworkError &error)
    {
        Q_UNUSED(error);
        return nullptr;
    }
};
