/*
 * Scans each chunk for line breaks and carries two things between calls: the unfinished line and
 * whether the last chunk ended in CR. A line lying wholly inside one chunk skips the buffer.
 */
#include "linesplitter.h"

#include <utility>

namespace {

const char *findBreak(const char *from, const char *end)
{
    while (from != end && *from != '\n' && *from != '\r')
        ++from;
    return from;
}

}  // namespace

QList<QByteArray> LineSplitter::feed(QByteArrayView chunk)
{
    QList<QByteArray> lines;
    const char *at = chunk.data();
    const char *const end = at + chunk.size();
    // With "a\r" then "\nb", the first call returns "a" and the second skips the LF, which would
    // otherwise yield an empty line. An empty chunk keeps the flag.
    if (m_afterCr && at != end) {
        if (*at == '\n')
            ++at;
        m_afterCr = false;
    }
    while (at != end) {
        const char *const brk = findBreak(at, end);
        if (brk == end) {
            m_partial.append(at, end - at);
            break;
        }
        if (m_partial.isEmpty()) {
            lines.append(QByteArray(at, brk - at));
        } else {
            m_partial.append(at, brk - at);
            lines.append(std::exchange(m_partial, QByteArray()));
        }
        at = brk + 1;
        if (*brk == '\r') {
            if (at == end)
                m_afterCr = true;
            else if (*at == '\n')
                ++at;
        }
    }
    return lines;
}

std::optional<QByteArray> LineSplitter::finish()
{
    m_afterCr = false;
    if (m_partial.isEmpty())
        return std::nullopt;
    return std::exchange(m_partial, QByteArray());
}
