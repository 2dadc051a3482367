/*
 * Decodes each line to at most one JSON chunk and takes from it, in this order, an error, the
 * token counts, the parts of the first candidate and the finish reason. Text and function calls
 * are sent as they are met, and a finish reason ends the turn after them. The counts are stored in
 * the parser from chunk to chunk and sent when the response has finished, so the usage update can
 * follow the end of the turn.
 */
#include "geministreamparser.h"

#include "jsonfields.h"
#include "logging.h"
#include "refusaltext.h"
#include "serviceerror.h"
#include "ssejsonevent.h"
#include "streamerrorstatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

using namespace AIServiceEvents;

namespace {

// The first candidate's parts; nullopt when the chunk has no usable first candidate.
std::optional<QJsonArray> firstCandidateParts(const QJsonObject &chunk, QJsonObject &candidate)
{
    const QJsonValue candidates = chunk.value(QLatin1String("candidates"));
    if (!candidates.isArray())
        return std::nullopt;
    const QJsonArray list = candidates.toArray();
    // Every candidate must be an object, although the first alone is used; one odd entry makes the
    // whole chunk unusable.
    if (list.isEmpty() || !std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isObject(); }))
        return std::nullopt;
    candidate = list.first().toObject();
    const QJsonValue content = candidate.value(QLatin1String("content"));
    if (!content.isObject())
        return std::nullopt;
    const QJsonValue parts = content.toObject().value(QLatin1String("parts"));
    if (!parts.isArray())
        return std::nullopt;
    const QJsonArray partList = parts.toArray();
    // The same strictness holds for the parts: one that is not an object discards its neighbours
    // too. An empty list passes.
    if (!std::all_of(partList.begin(), partList.end(), [](const QJsonValue &v) { return v.isObject(); }))
        return std::nullopt;
    return partList;
}

// Tries the numeric code, then two known status names, then the shared mapping. A code of 429 is
// returned as it is; a code of 0 with "UNAVAILABLE" is outside 400 to 599, so the name decides and
// gives 503.
qint64 statusOf(const QJsonObject &error)
{
    // The error's own code is the HTTP status the server would have refused with.
    if (const auto code = JsonFields::integer(error.value(QLatin1String("code"))); code && *code >= 400 && *code <= 599)
        return *code;
    const QString status = JsonFields::text(error.value(QLatin1String("status"))).value_or(QString());
    if (status == QLatin1String("RESOURCE_EXHAUSTED"))
        return 429;
    if (status == QLatin1String("UNAVAILABLE"))
        return 503;
    return statusForStreamError(status);
}

}  // namespace

void GeminiStreamParser::started(int status)
{
    Q_UNUSED(status);
    qCDebug(apiLogger).noquote() << QStringLiteral("Gemini stream started [%1]").arg(privateText(m_model));
    // The counts belong to one response, so they start from zero with it.
    m_inputTokens = 0;
    m_outputTokens = 0;
}

std::exception_ptr GeminiStreamParser::refused(int status, const QByteArray &body)
{
    // The server's explanation goes to the log alone; the error returned below carries just the
    // status.
    qCCritical(apiLogger).noquote()
        << QStringLiteral("Gemini HTTP %1: %2").arg(status).arg(privateText(refusalText(body)));
    return std::make_exception_ptr(ServiceError::badResponse(status));
}

void GeminiStreamParser::line(const QByteArray &line, EventSink &sink)
{
    if (const std::optional<QJsonObject> chunk = sseJsonEvent(line, "Gemini"))
        handle(*chunk, sink);
}

void GeminiStreamParser::finished(EventSink &sink)
{
    // One count above zero is enough to report both. If the response brought no counts, no update
    // is sent.
    if (m_inputTokens > 0 || m_outputTokens > 0)
        sink.send(UsageUpdate{m_inputTokens, m_outputTokens});
}

void GeminiStreamParser::handle(const QJsonObject &chunk, EventSink &sink)
{
    // The error is checked first, so text, calls or counts in the same chunk are not passed on.
    if (const QJsonValue error = chunk.value(QLatin1String("error")); error.isObject()) {
        endWithError(error.toObject(), sink);
        return;
    }
    // Must come before the check for parts, because a chunk may hold counts and no usable
    // candidate.
    takeUsage(chunk);

    QJsonObject candidate;
    const std::optional<QJsonArray> parts = firstCandidateParts(chunk, candidate);
    if (!parts)
        return;
    for (const QJsonValue &value : *parts) {
        const QJsonObject part = value.toObject();
        // An empty text does not settle the part, so a function call beside it is still found.
        if (const auto text = JsonFields::text(part.value(QLatin1String("text"))); text && !text->isEmpty()) {
            sink.send(TextDelta{*text});
            continue;
        }
        const QJsonValue functionCall = part.value(QLatin1String("functionCall"));
        if (!functionCall.isObject())
            continue;
        const QJsonObject call = functionCall.toObject();
        // A call without a name cannot be carried out or answered, so it is skipped and the
        // remaining parts go on.
        const std::optional<QString> name = JsonFields::text(call.value(QLatin1String("name")));
        if (!name)
            continue;
        // Missing arguments, or ones that are not an object, become an empty object, so the input
        // text is valid JSON in each case.
        const QJsonObject args = JsonFields::object(call.value(QLatin1String("args")));
        // Calls carry no id on this wire; each gets one of its own, so that two calls of the
        // same function in one turn can be told apart when their results come back.
        sink.send(ToolCallRequested{AIToolCall{
            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
            *name,
            QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)),
            JsonFields::text(part.value(QLatin1String("thoughtSignature"))),
        }});
    }

    // Read after the parts, so the last chunk's text and calls reach the sink before the turn
    // completes. A missing reason reads as empty and, like the unspecified one, leaves the turn
    // open.
    const QString finishReason = JsonFields::text(candidate.value(QLatin1String("finishReason"))).value_or(QString());
    if (!finishReason.isEmpty() && finishReason != QLatin1String("FINISH_REASON_UNSPECIFIED"))
        sink.send(TurnComplete{});
}

// A new count replaces the old one and is not added: chunks reporting 5, 12 and 20 end at 20. A
// chunk that lacks one of the keys leaves that count as it was.
void GeminiStreamParser::takeUsage(const QJsonObject &chunk)
{
    const QJsonValue usage = chunk.value(QLatin1String("usageMetadata"));
    if (!usage.isObject())
        return;
    const QJsonObject counts = usage.toObject();
    if (const auto input = JsonFields::integer(counts.value(QLatin1String("promptTokenCount"))))
        m_inputTokens = *input;
    if (const auto output = JsonFields::integer(counts.value(QLatin1String("candidatesTokenCount"))))
        m_outputTokens = *output;
}

// An error object inside a 2xx stream: the answer is incomplete, so it must not end as a normal
// answer.
void GeminiStreamParser::endWithError(const QJsonObject &error, EventSink &sink)
{
    const QString status = JsonFields::text(error.value(QLatin1String("status"))).value_or(QString());
    const QString message = JsonFields::text(error.value(QLatin1String("message"))).value_or(QString());
    // The status is derived from the error object, since the HTTP status of this response was a
    // success. The sink's text joins name and message, as in "UNAVAILABLE: try later".
    const qint64 httpStatus = statusOf(error);
    qCCritical(apiLogger).noquote() << "Gemini stream error:" << status << httpStatus << privateText(message);
    sink.fail(ServiceError::badResponse(httpStatus, status + QLatin1String(": ") + message));
}
