#pragma once

#include "aiservice.h"
#include "aitooldefinition.h"
#include "canceltoken.h"
#include "chatmessage.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>

// The loop of model calls and tool calls that the wiki's build and update share. Every call sends
// the whole history and the same tools; the calls of a round run one after another, in the order
// the model gave them, each one even when it repeats an earlier call, because later page writes
// must land after earlier ones. The loop ends when the model answers without tool calls, after
// the last allowed round's calls have run, when a model call fails (no retry) or when the token
// is cancelled; the token is checked after every wait.
class WikiAgentLoop {
public:
    struct Setup {
        QList<ChatMessage> messages;  // the system and user messages to start with
        QList<AIToolDefinition> tools;
        int maxModelCalls = 1;
        // Told the index of each round, from 0, before its model call.
        std::function<void(int round)> roundStarted;
        // The result text of one call; it never throws.
        std::function<QCoro::Task<QString>(AIToolCall call)> runTool;
    };

    enum class Ending { done, failed, cancelled };
    struct Result {
        Ending ending = Ending::done;
        QString message;  // why a model call failed
    };

    static QCoro::Task<Result> run(AIServicePtr service, Setup setup, CancelToken token);
};
