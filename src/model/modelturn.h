#pragma once

#include "aiservice.h"
#include "canceltoken.h"
#include "chatmessage.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <exception>
#include <functional>

// What one model call answered, read from its stream: the text of its deltas, the tool calls in
// the order they came and the last token counts it reported.
struct ModelTurn {
    QString text;
    QList<AIToolCall> calls;
    qint64 inputTokens = 0;  // the last count above 0
    qint64 outputTokens = 0;
    std::exception_ptr failure;  // the error the stream ended with
    bool cancelled = false;  // the token was cancelled meanwhile: the rest is what came before

    // Called after each event has been taken into the turn.
    using Observer = std::function<void(const ModelTurn &turn, const AIServiceEvent &event)>;

    // Reads `stream` to its end, checking `token` after every wait.
    static QCoro::Task<ModelTurn> read(EventStream stream, CancelToken token, Observer observer = {});
};
