/*
 * Occupies the global pool's only thread with a job that blocks on a semaphore, so that later jobs
 * queue behind it until open().
 */
#include "poolgate.h"

#include <QThreadPool>
#include <utility>

PoolGate::PoolGate() : m_maxThreads(QThreadPool::globalInstance()->maxThreadCount())
{
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->waitForDone();
    pool->setMaxThreadCount(1);
    pool->start([this] {
        m_started.release();
        m_open.acquire();
    });
    // Waits until the blocking job really has the thread.
    m_started.acquire();
}

PoolGate::~PoolGate()
{
    // Without this the blocked job would never end, nor would waitForDone().
    open();
    QThreadPool::globalInstance()->waitForDone();
    QThreadPool::globalInstance()->setMaxThreadCount(m_maxThreads);
}

void PoolGate::open()
{
    if (!std::exchange(m_opened, true))
        m_open.release();
}
