#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

// Cuts a byte stream into lines, whatever the chunk boundaries. LF, CR and CR LF each end one
// line, also when a CR LF pair is split across two chunks. Lines come without their break; a
// partial line stays buffered until its break or finish() arrives.
class LineSplitter {
public:
    // The lines this chunk completed, in order, empty lines included.
    QList<QByteArray> feed(QByteArrayView chunk);
    // At the normal end of the stream: the last line when it had no line break; then starts
    // afresh. After a transport failure, skip it: the buffered text is a line cut short.
    std::optional<QByteArray> finish();

    bool hasPartialLine() const
    {
        return !m_partial.isEmpty();
    }
    // The buffered text of a line whose break has not come yet.
    const QByteArray &partialLine() const
    {
        return m_partial;
    }

private:
    QByteArray m_partial;
    bool m_afterCr = false;  // the last chunk ended in CR: an LF first in the next one is its pair
};
