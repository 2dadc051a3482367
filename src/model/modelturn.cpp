/*
 * Drains an event stream into one ModelTurn, adding up text and tool calls. Errors are stored in
 * the result instead of thrown, so callers inspect failure and cancelled.
 */
#include "modelturn.h"

QCoro::Task<ModelTurn> ModelTurn::read(EventStream stream, CancelToken token, Observer observer)
{
    ModelTurn turn;
    try {
        for (;;) {
            std::optional<AIServiceEvent> event = co_await stream.next();
            // Checked before the event is used, so one that arrives after cancellation is dropped.
            if (token.isCancelled()) {
                turn.cancelled = true;
                co_return turn;
            }
            if (!event)
                co_return turn;
            if (const auto *delta = std::get_if<AIServiceEvents::TextDelta>(&*event)) {
                turn.text += delta->text;
            } else if (const auto *request = std::get_if<AIServiceEvents::ToolCallRequested>(&*event)) {
                turn.calls.append(request->call);
            } else if (const auto *usage = std::get_if<AIServiceEvents::UsageUpdate>(&*event)) {
                // A zero does not overwrite: 120 followed by 0 stays 120.
                if (usage->inputTokens > 0)
                    turn.inputTokens = usage->inputTokens;
                if (usage->outputTokens > 0)
                    turn.outputTokens = usage->outputTokens;
            }
            if (observer)
                observer(turn, *event);
        }
    } catch (...) {
        turn.failure = std::current_exception();
    }
    // Cancelling may itself end the stream with an error; cancellation then takes precedence over
    // the failure.
    if (token.isCancelled()) {
        turn.cancelled = true;
        turn.failure = nullptr;
    }
    co_return turn;
}
