#pragma once

#include "responsehandler.h"

#include <QJsonObject>
#include <QString>

// Turns the newline-delimited JSON of one /api/chat response into stream events. Each line is
// handled on its own: error, then message, then the end of the turn.
class OllamaStreamParser : public ResponseHandler {
public:
    explicit OllamaStreamParser(QString model) : m_model(std::move(model)) {}

    void started(int status) override;
    void line(const QByteArray &line, EventSink &sink) override;
    // The closing object of a turn ("done": true) is whole without its line break.
    bool isCompleteLastLine(const QByteArray &line) const override;
    bool readsRefusalBody() const override
    {
        return true;
    }
    std::exception_ptr refused(int status, const QByteArray &body) override;
    std::exception_ptr failedBeforeAnswer(const NetworkError &error) override;

private:
    void handle(const QJsonObject &chunk, EventSink &sink);
    void handleMessage(const QJsonObject &message, EventSink &sink);
    void handleDone(const QJsonObject &chunk, EventSink &sink);
    std::exception_ptr errorFor(const QString &message) const;

    const QString m_model;
};
