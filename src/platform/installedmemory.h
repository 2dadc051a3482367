#pragma once

#include <QString>
#include <QtGlobal>

// The memory installed in this machine, in bytes, as a person would state it: a 16 GB machine
// counts as 16 GiB although the kernel keeps part of it for itself. The sum of the online memory
// blocks when the kernel lists them; else the usable total rounded up to a whole GiB; 0 when
// neither can be read. Reads the files afresh on each call.
namespace InstalledMemory {
qint64 bytes();
// The same, below other roots (for tests): `memoryBlocks` stands for
// "/sys/devices/system/memory", `meminfo` for "/proc/meminfo".
qint64 bytes(const QString &memoryBlocks, const QString &meminfo);
// Whole units of 1,073,741,824 bytes, truncated.
inline qint64 gib(qint64 bytes)
{
    return bytes >> 30;
}
}  // namespace InstalledMemory
