#pragma once

#include "responsehandler.h"

#include <QJsonObject>
#include <QString>

// Turns the server-sent events of one streamGenerateContent response into stream events. Text
// and calls go on at once; the usage counts are kept and reported once, after the last line.
class GeminiStreamParser : public ResponseHandler {
public:
    explicit GeminiStreamParser(QString model) : m_model(std::move(model)) {}

    void started(int status) override;
    void line(const QByteArray &line, EventSink &sink) override;
    void finished(EventSink &sink) override;
    bool readsRefusalBody() const override
    {
        return true;
    }
    std::exception_ptr refused(int status, const QByteArray &body) override;

private:
    void handle(const QJsonObject &chunk, EventSink &sink);
    void takeUsage(const QJsonObject &chunk);
    void endWithError(const QJsonObject &error, EventSink &sink);

    const QString m_model;
    qint64 m_inputTokens = 0;
    qint64 m_outputTokens = 0;
};
