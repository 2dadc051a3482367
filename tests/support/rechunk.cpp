/*
 * Walks an offset through the input and copies out slices; mid() stops at the end, so the last
 * chunk may be shorter, and empty input gives no chunks.
 */
#include "rechunk.h"

#include <QRandomGenerator>

namespace Rechunk {

QList<QByteArray> bytewise(const QByteArray &bytes)
{
    return fixed(bytes, 1);
}

QList<QByteArray> fixed(const QByteArray &bytes, int size)
{
    Q_ASSERT(size > 0);
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        chunks.append(bytes.mid(at, size));
    return chunks;
}

QList<QByteArray> random(const QByteArray &bytes, quint32 seed, int maxSize)
{
    Q_ASSERT(maxSize > 0);
    QRandomGenerator generator(seed);
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < bytes.size();) {
        // bounded() gives 0 to maxSize - 1; the 1 added keeps the offset moving.
        const int size = int(generator.bounded(maxSize)) + 1;
        chunks.append(bytes.mid(at, size));
        at += size;
    }
    return chunks;
}

}  // namespace Rechunk
