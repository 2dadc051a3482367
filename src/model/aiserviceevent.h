#pragma once

#include "chatmessage.h"

#include <QString>
#include <QtGlobal>
#include <variant>

// One event of a streamed answer.
namespace AIServiceEvents {
struct TextDelta {
    QString text;
};
struct ToolCallRequested {
    AIToolCall call;
};
// A count the provider did not report in this event is 0.
struct UsageUpdate {
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
};
struct TurnComplete {};
}  // namespace AIServiceEvents

using AIServiceEvent = std::variant<AIServiceEvents::TextDelta, AIServiceEvents::ToolCallRequested,
                                    AIServiceEvents::UsageUpdate, AIServiceEvents::TurnComplete>;
