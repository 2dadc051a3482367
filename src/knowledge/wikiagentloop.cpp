/*
 * Drives one conversation to its end: each round streams a model call, reads the whole turn, then
 * runs its tool calls and adds their results to the history for the next round. The history is
 * local to the run and only grows.
 */
#include "wikiagentloop.h"

#include "modelturn.h"
#include "streamerror.h"

QCoro::Task<WikiAgentLoop::Result> WikiAgentLoop::run(AIServicePtr service, Setup setup, CancelToken token)
{
    QList<ChatMessage> messages = std::move(setup.messages);
    for (int round = 0; round < setup.maxModelCalls; ++round) {
        if (token.isCancelled())
            co_return Result{Ending::cancelled, {}};
        if (setup.roundStarted)
            setup.roundStarted(round);
        EventStream stream = service->stream(messages, setup.tools);
        const ModelTurn turn = co_await ModelTurn::read(std::move(stream), token);
        if (turn.cancelled)
            co_return Result{Ending::cancelled, {}};
        if (turn.failure)
            co_return Result{Ending::failed, StreamError::describe(turn.failure)};
        if (turn.calls.isEmpty())
            co_return Result{Ending::done, {}};

        // The assistant's turn goes in before its results, because each result names by id a call
        // in that turn.
        messages.append(ChatMessage::assistant(turn.text, turn.calls));
        for (const AIToolCall &call : turn.calls) {
            const QString result = co_await setup.runTool(call);
            // The tool that just ran has had its effects; only its result is dropped.
            if (token.isCancelled())
                co_return Result{Ending::cancelled, {}};
            messages.append(ChatMessage::tool(call.id, result));
        }
    }
    // The last round's results are in the history, but no model call reads them.
    co_return Result{Ending::done, {}};
}
