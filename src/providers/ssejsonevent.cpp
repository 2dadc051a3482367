/*
 * Unwraps one stream line into a JSON object. Lines without a payload return before the logging,
 * so they leave no trace in the log.
 */
#include "ssejsonevent.h"

#include "jsonpayload.h"
#include "logging.h"
#include "ssereader.h"

std::optional<QJsonObject> sseJsonEvent(const QByteArray &line, const char *provider)
{
    const std::optional<QByteArray> payload = SseReader::payloadOf(line);
    if (!payload)
        return std::nullopt;
    qCDebug(apiLogger).noquote() << QString::fromLatin1(provider) + QStringLiteral(" SSE:") << privateText(line);
    return parseJsonObject(*payload);
}
