#pragma once

#include "linesplitter.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <optional>

// Reads newline-delimited JSON: one object per line. Lines are trimmed; blank lines are ignored;
// a line that is not a JSON object is skipped and counted, so a client can report it.
class NdjsonReader {
public:
    // The objects of the lines this chunk completed, in order.
    QList<QJsonObject> feed(QByteArrayView chunk);
    // At the normal end of the stream (not after a failure): the object on a last line that had
    // no line break.
    std::optional<QJsonObject> finish();

    int malformedLines() const
    {
        return m_malformed;
    }

private:
    std::optional<QJsonObject> objectOf(const QByteArray &line);

    LineSplitter m_lines;
    int m_malformed = 0;
};
