/*
 * Reduces the lines that the splitter completes to the payloads of data lines, for chunks and for
 * the unterminated rest alike.
 */
#include "ssereader.h"

namespace {
constexpr QByteArrayView dataPrefix("data: ");
}

QList<QByteArray> SseReader::feed(QByteArrayView chunk)
{
    QList<QByteArray> payloads;
    for (const QByteArray &line : m_lines.feed(chunk)) {
        if (auto payload = payloadOf(line))
            payloads.append(std::move(*payload));
    }
    return payloads;
}

std::optional<QByteArray> SseReader::finish()
{
    if (auto line = m_lines.finish())
        return payloadOf(*line);
    return std::nullopt;
}

std::optional<QByteArray> SseReader::payloadOf(const QByteArray &line)
{
    // The prefix includes its space: "data:x" gives nullopt, "data: " alone an empty payload.
    if (!line.startsWith(dataPrefix))
        return std::nullopt;
    return line.sliced(dataPrefix.size());
}
