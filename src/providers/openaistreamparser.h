#pragma once

#include "responsehandler.h"

#include <QJsonObject>
#include <QString>
#include <map>

// Turns the chunks of one chat-completions response into stream events. Text goes on at once;
// tool-call fragments are collected by index until a finish reason ends the turn.
class OpenAIStreamParser : public ResponseHandler {
public:
    explicit OpenAIStreamParser(QString modelName) : m_modelName(std::move(modelName)) {}

    void started(int status) override;
    void line(const QByteArray &line, EventSink &sink) override;
    std::exception_ptr refused(int status, const QByteArray &body) override;

private:
    struct PendingCall {
        QString id;
        QString name;
        QString arguments;
    };

    void handle(const QJsonObject &chunk, EventSink &sink);
    void collect(const QJsonObject &fragment);

    const QString m_modelName;
    std::map<qint64, PendingCall> m_pending;  // ordered: calls go out by ascending index
};
