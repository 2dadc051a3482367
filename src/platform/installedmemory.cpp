/*
 * Works out the memory size from two kernel sources. bytes() prefers the sum of the online memory
 * blocks and turns to the meminfo total when that sum is 0. Both helpers return 0 for a source
 * that is unreadable or malformed, so one check covers every failure.
 */
#include "installedmemory.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <optional>

namespace {

constexpr qint64 kGiB = qint64(1) << 30;

std::optional<QByteArray> readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Trimming drops the trailing newline, without which the comparison of the online state with
    // "1" would fail.
    return file.read(64 * 1024).trimmed();
}

qint64 onlineBlocks(const QString &root)
{
    const std::optional<QByteArray> size = readSmallFile(root + QStringLiteral("/block_size_bytes"));
    if (!size)
        return 0;
    bool ok = false;
    // The size is parsed as hexadecimal: "8000000" means 134,217,728 bytes (128 MiB), so 128
    // online blocks make 16 GiB.
    const qint64 blockBytes = size->toLongLong(&ok, 16);
    if (!ok || blockBytes <= 0)
        return 0;
    const QStringList blocks = QDir(root).entryList({QStringLiteral("memory*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    // The wildcard also lets through names with other text after "memory"; only those ending in a
    // plain number count as blocks.
    static const QRegularExpression blockName(QStringLiteral("^memory[0-9]+$"));
    qint64 online = 0;
    for (const QString &block : blocks) {
        if (!blockName.match(block).hasMatch())
            continue;
        // A block without the file cannot be taken offline, so it is always online.
        const std::optional<QByteArray> state
            = readSmallFile(root + QLatin1Char('/') + block + QStringLiteral("/online"));
        if (!state || *state == "1")
            ++online;
    }
    return online * blockBytes;
}

qint64 roundedTotal(const QString &meminfo)
{
    const std::optional<QByteArray> text = readSmallFile(meminfo);
    if (!text)
        return 0;
    for (const QByteArray &line : text->split('\n')) {
        if (!line.startsWith("MemTotal:"))
            continue;
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            return 0;
        bool ok = false;
        const qint64 kib = parts.at(1).toLongLong(&ok);
        if (!ok || kib <= 0)
            return 0;
        const qint64 bytes = kib * 1024;
        // Adding one byte less than a GiB before the division rounds up: 16252928 kB (15.5 GiB)
        // becomes 16 GiB, while an exact 16 GiB stays as it is.
        return (bytes + kGiB - 1) / kGiB * kGiB;
    }
    return 0;
}

}  // namespace

namespace InstalledMemory {

qint64 bytes()
{
    return bytes(QStringLiteral("/sys/devices/system/memory"), QStringLiteral("/proc/meminfo"));
}

qint64 bytes(const QString &memoryBlocks, const QString &meminfo)
{
    if (const qint64 blocks = onlineBlocks(memoryBlocks); blocks > 0)
        return blocks;
    return roundedTotal(meminfo);
}

}  // namespace InstalledMemory
