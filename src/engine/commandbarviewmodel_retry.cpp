// Stream failures of the answer loop: a wait and another attempt, or the error in the bar.

#include "commandbarviewmodel.h"

#include "logging.h"
#include "streamretrypolicy.h"

QCoro::Task<CommandBarViewModel::StreamFailure> CommandBarViewModel::handleStreamError(std::exception_ptr error,
                                                                                       int attempt, CancelToken token)
{
    const StreamRetryPolicy::Decision decision = StreamRetryPolicy::decide(error, attempt);
    if (!decision.wait) {
        endWithError(decision.message);
        co_return StreamFailure::Ended;
    }
    qCCritical(apiLogger).noquote() << decision.logLine;
    setState(BarState::loading(decision.status));
    const std::shared_ptr<Clock> clock = m_services.clock;
    co_await clock->sleep(*decision.wait, token);
    // A question stopped during the wait sends nothing more.
    if (token.isCancelled())
        co_return StreamFailure::Ended;
    co_return StreamFailure::Retry;
}
