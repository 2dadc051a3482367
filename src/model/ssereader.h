#pragma once

#include "linesplitter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

// Reads server-sent events as the hosted clients need them: only lines that begin with "data: "
// count, and each gives its payload (the rest of the line). Event names, ids, retry fields,
// comments and blank lines are ignored; payloads are not joined across lines.
// Parse a payload with parseJsonObject() and skip it when that gives nullopt.
class SseReader {
public:
    // The payloads of the data lines this chunk completed, in order.
    QList<QByteArray> feed(QByteArrayView chunk);
    // At the normal end of the stream (not after a failure): the payload of a last data line
    // that had no line break.
    std::optional<QByteArray> finish();

    static std::optional<QByteArray> payloadOf(const QByteArray &line);

private:
    LineSplitter m_lines;
};
