/*
 * Turns the server-sent events of one chat-completions answer into stream events. line() decodes
 * an event and handle() reads it in a fixed order: error, usage, then the first choice with its
 * text, tool-call fragments and finish reason. collect() joins the fragments in `m_pending`, the
 * state that lasts between lines, and handle() sends and empties it once a finish reason arrives.
 * started() has to run before the lines of a response, and one parser cannot serve two responses
 * at once.
 */
#include "openaistreamparser.h"

#include "jsonfields.h"
#include "logging.h"
#include "serviceerror.h"
#include "ssejsonevent.h"
#include "streamerrorstatus.h"

#include <QJsonArray>

#include <algorithm>

using namespace AIServiceEvents;

void OpenAIStreamParser::started(int status)
{
    Q_UNUSED(status);
    qCDebug(apiLogger).noquote() << QStringLiteral("OpenAI stream started [%1]").arg(privateText(m_modelName));
    // Fragments left from an earlier response would otherwise be joined to calls of this one that
    // have the same index.
    m_pending.clear();
}

std::exception_ptr OpenAIStreamParser::refused(int status, const QByteArray &body)
{
    // The error carries just the status; the text of the refusal is neither used nor logged.
    Q_UNUSED(body);
    qCCritical(apiLogger, "OpenAI HTTP error: %d", status);
    return std::make_exception_ptr(ServiceError::badResponse(status));
}

void OpenAIStreamParser::line(const QByteArray &line, EventSink &sink)
{
    if (const std::optional<QJsonObject> chunk = sseJsonEvent(line, "OpenAI"))
        handle(*chunk, sink);
}

void OpenAIStreamParser::handle(const QJsonObject &chunk, EventSink &sink)
{
    // An error object inside a 2xx stream: the answer is incomplete, so it must not look like
    // a normal end.
    if (const QJsonValue error = chunk.value(QLatin1String("error")); error.isObject()) {
        const QJsonObject object = error.toObject();
        const QString type = JsonFields::text(object.value(QLatin1String("type"))).value_or(QString());
        const QString code = JsonFields::text(object.value(QLatin1String("code"))).value_or(QString());
        const QString message = JsonFields::text(object.value(QLatin1String("message"))).value_or(QString());
        // The HTTP status was already a success, so the status reported is derived from the
        // error's own type and code.
        const qint64 status = statusForStreamError(type, code);
        qCCritical(apiLogger).noquote() << "OpenAI stream error:" << type << code << status << privateText(message);
        // Type "server_error" and message "busy" give the detail "server_error: busy".
        sink.fail(ServiceError::badResponse(status, type + QLatin1String(": ") + message));
        return;
    }

    // Usage is read before the choices because the chunk that carries it may have an empty
    // "choices" array, which returns further down. Counts of 20 and 5 give {20, 5}; when both are
    // 0 or missing, nothing is sent.
    if (const QJsonValue usage = chunk.value(QLatin1String("usage")); usage.isObject()) {
        const QJsonObject counts = usage.toObject();
        const qint64 input = JsonFields::integer(counts.value(QLatin1String("prompt_tokens"))).value_or(0);
        const qint64 output = JsonFields::integer(counts.value(QLatin1String("completion_tokens"))).value_or(0);
        if (input > 0 || output > 0)
            sink.send(UsageUpdate{input, output});
    }

    const QJsonValue choicesValue = chunk.value(QLatin1String("choices"));
    if (!choicesValue.isArray())
        return;
    const QJsonArray choices = choicesValue.toArray();
    if (choices.isEmpty())
        return;
    // One entry that is not an object makes the rest of the chunk be ignored, even if the first
    // choice is well formed.
    for (const QJsonValue &choice : choices) {
        if (!choice.isObject())
            return;
    }
    // Further choices are not read; the request does not ask for more than one.
    const QJsonObject choice = choices.first().toObject();
    const QJsonObject delta = JsonFields::object(choice.value(QLatin1String("delta")));
    const std::optional<QString> finishReason = JsonFields::text(choice.value(QLatin1String("finish_reason")));

    if (const auto text = JsonFields::text(delta.value(QLatin1String("content"))); text && !text->isEmpty())
        sink.send(TextDelta{*text});

    if (const QJsonValue calls = delta.value(QLatin1String("tool_calls")); calls.isArray()) {
        const QJsonArray fragments = calls.toArray();
        // One malformed fragment drops all fragments of this chunk, since joining part of them
        // could leave arguments with a gap. A finish reason in the same chunk is still handled.
        const bool allObjects
            = std::all_of(fragments.begin(), fragments.end(), [](const QJsonValue &v) { return v.isObject(); });
        if (allObjects) {
            for (const QJsonValue &fragment : fragments)
                collect(fragment.toObject());
        }
    }

    // Checked after the fragments are collected, so a chunk holding both the last piece and the
    // finish reason sends the whole call.
    if (!finishReason)
        return;
    // The calls collected are the turn's calls whatever the reason given: compatible servers end
    // a tool turn with "stop" too, and dropping the calls there leaves the question unanswered.
    for (const auto &[index, call] : m_pending)
        sink.send(ToolCallRequested{AIToolCall{call.id, call.name, call.arguments, std::nullopt}});
    // Emptied so that a second finish reason does not send the same calls again.
    m_pending.clear();
    // Other reasons, such as "length", send no TurnComplete from here.
    if (*finishReason == QLatin1String("tool_calls") || *finishReason == QLatin1String("stop"))
        sink.send(TurnComplete{});
}

// Joins a fragment to the call with the same index. With index 0, a first piece {"x": and a second
// piece 1} end up as {"x":1}. A missing index counts as 0.
void OpenAIStreamParser::collect(const QJsonObject &fragment)
{
    const qint64 index = JsonFields::integer(fragment.value(QLatin1String("index"))).value_or(0);
    const QString id = JsonFields::text(fragment.value(QLatin1String("id"))).value_or(QString());
    const QJsonObject function = JsonFields::object(fragment.value(QLatin1String("function")));
    const QString name = JsonFields::text(function.value(QLatin1String("name"))).value_or(QString());
    const QString piece = JsonFields::text(function.value(QLatin1String("arguments"))).value_or(QString());

    const auto found = m_pending.find(index);
    if (found == m_pending.end()) {
        // Stored even if the id or name is still empty, since a later fragment can supply them.
        m_pending.emplace(index, PendingCall{id, name, piece});
        return;
    }
    PendingCall &call = found->second;
    // Arguments are appended, whereas id and name are replaced, and an empty one keeps what is
    // there: later fragments usually carry arguments alone.
    call.arguments += piece;
    if (!id.isEmpty())
        call.id = id;
    if (!name.isEmpty())
        call.name = name;
}
