#pragma once

#include <QSemaphore>

// Holds back every job of the global thread pool, where background reads and checks run, until
// opened, so that a test can act while such a job is still waiting. The pool's size is restored
// when the gate goes.
class PoolGate {
public:
    PoolGate();
    ~PoolGate();
    PoolGate(const PoolGate &) = delete;
    PoolGate &operator=(const PoolGate &) = delete;

    void open();

private:
    const int m_maxThreads;
    QSemaphore m_started;
    QSemaphore m_open;
    bool m_opened = false;
};
