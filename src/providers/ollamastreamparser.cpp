/*
 * Decodes one streamed chat answer of the local model server and words its failures. line() parses
 * a line and passes it to handle(), which sends text, tool calls, usage and the end of the turn
 * into the caller's sink. Nothing is remembered between lines, so a tool call has to arrive whole
 * in one object. refused() and failedBeforeAnswer() return their error instead of sending it;
 * refused() shares errorFor() with errors found inside the stream.
 */
#include "ollamastreamparser.h"

#include "jsonfields.h"
#include "jsonpayload.h"
#include "logging.h"
#include "ollamaerror.h"
#include "refusaltext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

using namespace AIServiceEvents;

namespace {

// Lowering the text first makes the match independent of case; the phrase itself must therefore
// stay in lower case.
bool mentionsMissingToolSupport(const QString &text)
{
    return text.toLower().contains(QLatin1String("does not support tools"));
}

// Gives the arguments as JSON text. An object {"a": 1} becomes {"a":1}; a string is passed on as
// it is, without checking that it holds JSON; a missing value, null, number or boolean becomes {}.
QString inputOf(const QJsonValue &arguments)
{
    if (arguments.isObject())
        return QString::fromUtf8(QJsonDocument(arguments.toObject()).toJson(QJsonDocument::Compact));
    if (arguments.isArray())
        return QString::fromUtf8(QJsonDocument(arguments.toArray()).toJson(QJsonDocument::Compact));
    if (arguments.isString())
        return arguments.toString();
    return QStringLiteral("{}");
}

}  // namespace

void OllamaStreamParser::started(int status)
{
    Q_UNUSED(status);
    qCDebug(apiLogger).noquote() << QStringLiteral("Ollama stream started [%1]").arg(privateText(m_model));
}

std::exception_ptr OllamaStreamParser::errorFor(const QString &message) const
{
    // The configured model is named, not the registry path the server may quote.
    if (mentionsMissingToolSupport(message))
        return std::make_exception_ptr(OllamaError::toolsUnsupported(m_model));
    return std::make_exception_ptr(OllamaError::serverError(message));
}

std::exception_ptr OllamaStreamParser::refused(int status, const QByteArray &body)
{
    // Status 0 stands for no HTTP answer at all, so the body is not looked at.
    if (status == 0) {
        qCCritical(apiLogger) << "Ollama server unreachable";
        return std::make_exception_ptr(OllamaError::serverUnreachable());
    }
    const QString text = refusalText(body);
    qCCritical(apiLogger).noquote() << QStringLiteral("Ollama HTTP %1: %2").arg(status).arg(privateText(text));
    // The server did answer, so an empty refusal still says which status it was.
    if (text.isEmpty())
        return std::make_exception_ptr(OllamaError::serverError(QStringLiteral("HTTP %1").arg(status)));
    return errorFor(text);
}

std::exception_ptr OllamaStreamParser::failedBeforeAnswer(const NetworkError &error)
{
    // A server that accepted the connection and then stayed silent is reachable; its time-out
    // says more than "not running" would.
    if (error.isTimeout() || error.isCancelled())
        return nullptr;
    qCCritical(apiLogger) << "Ollama server unreachable";
    return std::make_exception_ptr(OllamaError::serverUnreachable());
}

void OllamaStreamParser::line(const QByteArray &line, EventSink &sink)
{
    // Blank lines and lines that do not parse as a JSON object are skipped without an event, so
    // one of them does not end the stream.
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return;
    const std::optional<QJsonObject> chunk = parseJsonObject(trimmed);
    if (!chunk)
        return;
    qCDebug(apiLogger).noquote() << "Ollama chunk:" << privateText(trimmed);
    handle(*chunk, sink);
}

bool OllamaStreamParser::isCompleteLastLine(const QByteArray &line) const
{
    // The comparison is with the boolean true: {"done":true} counts as complete, while
    // {"done":"true"} or a truncated object does not.
    const std::optional<QJsonObject> chunk = parseJsonObject(line.trimmed());
    return chunk && chunk->value(QLatin1String("done")) == QJsonValue(true);
}

void OllamaStreamParser::handle(const QJsonObject &chunk, EventSink &sink)
{
    // Returning here keeps a "done" in the same object from reporting a completed turn after the
    // failure.
    if (const auto error = JsonFields::text(chunk.value(QLatin1String("error")))) {
        sink.fail(errorFor(*error));
        return;
    }
    // The closing object may carry a message too, so it is read before "done"; otherwise its text
    // would follow TurnComplete.
    if (const QJsonValue message = chunk.value(QLatin1String("message")); message.isObject())
        handleMessage(message.toObject(), sink);
    if (chunk.value(QLatin1String("done")) == QJsonValue(true))
        handleDone(chunk, sink);
}

void OllamaStreamParser::handleMessage(const QJsonObject &message, EventSink &sink)
{
    if (const auto content = JsonFields::text(message.value(QLatin1String("content"))); content && !content->isEmpty())
        sink.send(TextDelta{*content});

    const QJsonValue calls = message.value(QLatin1String("tool_calls"));
    if (!calls.isArray())
        return;
    // One entry that is not an object drops all calls of this message, though its text has already
    // gone out. An empty list passes the check and sends nothing.
    const QJsonArray entries = calls.toArray();
    if (!std::all_of(entries.begin(), entries.end(), [](const QJsonValue &v) { return v.isObject(); }))
        return;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QJsonObject function = JsonFields::object(entry.value(QLatin1String("function")));
        // A call without an id gets a fresh UUID, so that two calls of the same function in one
        // turn can still be told apart.
        const QString id = JsonFields::text(entry.value(QLatin1String("id")))
                               .value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        sink.send(ToolCallRequested{AIToolCall{
            id,
            JsonFields::text(function.value(QLatin1String("name"))).value_or(QString()),
            inputOf(function.value(QLatin1String("arguments"))),
            std::nullopt,
        }});
    }
}

void OllamaStreamParser::handleDone(const QJsonObject &chunk, EventSink &sink)
{
    // A missing count is taken as 0. With 12 prompt tokens and no "eval_count" the update is {12,
    // 0}; when both are 0 none is sent. Usage goes out before TurnComplete, which is the last
    // event of the turn.
    const qint64 input = JsonFields::integer(chunk.value(QLatin1String("prompt_eval_count"))).value_or(0);
    const qint64 output = JsonFields::integer(chunk.value(QLatin1String("eval_count"))).value_or(0);
    if (input > 0 || output > 0)
        sink.send(UsageUpdate{input, output});
    // Reaching the length limit is logged but still ends the turn normally.
    if (JsonFields::text(chunk.value(QLatin1String("done_reason"))) == QLatin1String("length"))
        qCCritical(apiLogger) << "Ollama hit context limit (num_ctx) \u2014 prompt too large for the window";
    sink.send(TurnComplete{});
}
