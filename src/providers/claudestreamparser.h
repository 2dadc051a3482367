#pragma once

#include "responsehandler.h"

#include <QJsonObject>
#include <QString>

// Turns the server-sent events of one Messages API response into stream events. It keeps only
// the tool-use block being collected.
class ClaudeStreamParser : public ResponseHandler {
public:
    void started(int status) override;
    void line(const QByteArray &line, EventSink &sink) override;
    std::exception_ptr refused(int status, const QByteArray &body) override;

private:
    void handle(const QJsonObject &event, EventSink &sink);
    void startBlock(const QJsonObject &block);
    void endWithError(const QJsonObject &error, EventSink &sink);

    QString m_toolId;
    QString m_toolName;
    QString m_toolInput;
    bool m_inToolUse = false;
};
