#include "peakmemory.h"

#include <QFile>
#include <QList>

namespace {

// A "Name:   123 kB" line of /proc/self/status, in bytes; -1 when absent.
qint64 statusBytes(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

}  // namespace

bool PeakMemory::reset()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // "5" resets the high-water mark of the resident set to its present size.
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return false;
    clear.close();
    m_base = statusBytes("VmRSS");
    return m_base >= 0 && statusBytes("VmHWM") >= 0;
}

qint64 PeakMemory::growth() const
{
    return statusBytes("VmHWM") - m_base;
}
