/*
 * Maps stored messages and the bar's current state to the values the transcript's rows draw. A
 * stored message is sorted into a kind first, and only a bubble gets its text, sources and usage;
 * the other kinds keep the defaults for those fields.
 */
#include "transcriptrow.h"

#include "toolactivityrow.h"
#include "usagetext.h"

TranscriptRow TranscriptRow::from(const StoredMessage &message)
{
    TranscriptRow row;
    row.id = message.id;
    row.role = message.role;
    // Calls are tested before results, so a message with both shows its calls.
    if (!message.toolCalls.isEmpty()) {
        row.kind = Kind::ToolActivity;
        for (const ToolCall &call : message.toolCalls) {
            // Both lists grow together: the same index belongs to the same call.
            row.toolSummaries.append(ToolActivityRow::summary(call));
            row.toolDetails.append(ToolActivityRow::detail(call));
        }
        return row;
    }
    if (!message.toolResults.isEmpty()) {
        row.kind = Kind::Hidden;
        return row;
    }
    row.text = message.content;
    row.attachmentNames = message.attachmentNames;
    row.contextText = message.contextText.value_or(QString());
    row.stopped = message.stopped;
    // The leading :: is needed because the member usageText hides the free function here.
    row.usageText = ::usageText(message);
    row.kbSources = message.kbSources;
    // Tells a missing grounding from one that is present but empty.
    row.hasGrounding = message.grounding.has_value();
    row.grounding = message.grounding.value_or(Grounding());
    return row;
}

QString TranscriptRow::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Message:
        return QStringLiteral("message");
    case Kind::ToolActivity:
        return QStringLiteral("toolActivity");
    case Kind::Hidden:
        return QStringLiteral("hidden");
    }
    return {};
}

LiveRow LiveRow::from(const BarState &state)
{
    switch (state.kind()) {
    case BarState::Kind::Loading:
        // The streamed text itself is the model's liveText, so that a delta changes no row.
        return state.text().isEmpty() ? LiveRow{Kind::Thinking, {}} : LiveRow{Kind::Streaming, {}};
    case BarState::Kind::Error:
        return {Kind::Error, state.text()};
    case BarState::Kind::Empty:
    case BarState::Kind::WithContext:
    case BarState::Kind::Done:
        // These states show no live row: the default LiveRow has kind None.
        break;
    }
    return {};
}

QString LiveRow::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Thinking:
        return QStringLiteral("thinking");
    case Kind::Streaming:
        return QStringLiteral("streaming");
    case Kind::Error:
        return QStringLiteral("error");
    case Kind::None:
        break;
    }
    return {};
}
