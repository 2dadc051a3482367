#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Cuts a byte array into chunks, for feeding readers and fake servers at chosen boundaries.
// Joining the chunks always gives the input back.
namespace Rechunk {
QList<QByteArray> bytewise(const QByteArray &bytes);
QList<QByteArray> fixed(const QByteArray &bytes, int size);
// Chunks of 1 to maxSize bytes; the same seed gives the same cuts.
QList<QByteArray> random(const QByteArray &bytes, quint32 seed, int maxSize = 64);
}  // namespace Rechunk
