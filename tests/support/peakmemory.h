#pragma once

#include <QtGlobal>

// The process's resident memory at its highest since the last reset, from /proc. Readings are
// process-wide: what a test compares is the growth over the reading taken at the reset.
class PeakMemory {
public:
    // Resets the high-water mark; false where the kernel does not allow it.
    bool reset();
    // How far the high-water mark has risen above the resident memory at the reset, in bytes.
    qint64 growth() const;

private:
    qint64 m_base = 0;
};
