/*
 * Decodes each line of the response to at most one JSON event and acts on its "type"; a type not
 * matched here is passed over. Text leaves at once, while a tool call is gathered over several
 * events: the block's start stores its id and name, the deltas append to its input, and the stop
 * sends the finished call. Token usage goes out in two halves, input from the start of the message
 * and output from a later delta, each with zero for the other half.
 */
#include "claudestreamparser.h"

#include "jsonfields.h"
#include "logging.h"
#include "serviceerror.h"
#include "ssejsonevent.h"
#include "streamerrorstatus.h"

#include <QUuid>

using namespace AIServiceEvents;

void ClaudeStreamParser::started(int status)
{
    Q_UNUSED(status);
    qCDebug(apiLogger) << "Claude stream started";
}

// The body is not looked at, so the error carries the status alone.
std::exception_ptr ClaudeStreamParser::refused(int status, const QByteArray &body)
{
    Q_UNUSED(body);
    qCCritical(apiLogger, "Claude HTTP error: %d", status);
    return std::make_exception_ptr(ServiceError::badResponse(status));
}

void ClaudeStreamParser::line(const QByteArray &line, EventSink &sink)
{
    if (const std::optional<QJsonObject> event = sseJsonEvent(line, "Claude"))
        handle(*event, sink);
}

void ClaudeStreamParser::handle(const QJsonObject &event, EventSink &sink)
{
    const QString type = JsonFields::text(event.value(QLatin1String("type"))).value_or(QString());

    if (type == QLatin1String("message_start")) {
        const QJsonObject usage = JsonFields::object(
            JsonFields::object(event.value(QLatin1String("message"))).value(QLatin1String("usage")));
        const auto input = JsonFields::integer(usage.value(QLatin1String("input_tokens")));
        if (input && *input > 0)
            sink.send(UsageUpdate{*input, 0});
    } else if (type == QLatin1String("content_block_start")) {
        startBlock(JsonFields::object(event.value(QLatin1String("content_block"))));
    } else if (type == QLatin1String("content_block_delta")) {
        const QJsonObject delta = JsonFields::object(event.value(QLatin1String("delta")));
        const QString deltaType = JsonFields::text(delta.value(QLatin1String("type"))).value_or(QString());
        if (deltaType == QLatin1String("text_delta")) {
            if (const auto text = JsonFields::text(delta.value(QLatin1String("text"))))
                sink.send(TextDelta{*text});
        } else if (deltaType == QLatin1String("input_json_delta")) {
            // A piece is a fragment that need not be valid JSON: `{"city":` and then `"Oslo"}`
            // join to one object. The text is not parsed here, just handed on when the block
            // stops.
            if (const auto piece = JsonFields::text(delta.value(QLatin1String("partial_json"))))
                m_toolInput += *piece;
        }
    } else if (type == QLatin1String("content_block_stop")) {
        // Text blocks end with the same event, so the flag decides whether there is a call to
        // send. A call that got no pieces goes out with empty input text.
        if (m_inToolUse)
            sink.send(ToolCallRequested{AIToolCall{m_toolId, m_toolName, m_toolInput, std::nullopt}});
        m_inToolUse = false;
    } else if (type == QLatin1String("message_delta")) {
        const QJsonObject usage = JsonFields::object(event.value(QLatin1String("usage")));
        const auto output = JsonFields::integer(usage.value(QLatin1String("output_tokens")));
        if (output && *output > 0)
            sink.send(UsageUpdate{0, *output});
    } else if (type == QLatin1String("message_stop")) {
        sink.send(TurnComplete{});
    } else if (type == QLatin1String("error")) {
        endWithError(JsonFields::object(event.value(QLatin1String("error"))), sink);
    }
}

void ClaudeStreamParser::startBlock(const QJsonObject &block)
{
    // An absent type compares unequal to the text as well, so a malformed block is ignored like a
    // text block.
    if (JsonFields::text(block.value(QLatin1String("type"))) != QLatin1String("tool_use"))
        return;
    // A call without an id still needs one, since its result is later matched to it by id.
    m_toolId = JsonFields::text(block.value(QLatin1String("id")))
                   .value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    m_toolName = JsonFields::text(block.value(QLatin1String("name"))).value_or(QString());
    // The stop event leaves the old input in place; without this, a second call in the same answer
    // would start with the first call's JSON.
    m_toolInput.clear();
    m_inToolUse = true;
}

// An error event inside a 2xx stream: the answer is incomplete, so it must not end as a
// normal turn.
void ClaudeStreamParser::endWithError(const QJsonObject &error, EventSink &sink)
{
    const QString type = JsonFields::text(error.value(QLatin1String("type"))).value_or(QString());
    const QString message = JsonFields::text(error.value(QLatin1String("message"))).value_or(QString());
    // The HTTP status was already a success, so a status is derived from the error's type to
    // report this failure like a refused request.
    const qint64 status = statusForStreamError(type);
    qCCritical(apiLogger).noquote() << "Claude stream error:" << type << status << privateText(message);
    sink.fail(ServiceError::badResponse(status, type + QLatin1String(": ") + message));
}
