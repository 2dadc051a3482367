/*
 * Runs submitted jobs one after another on a single worker thread. The deque and both flags are
 * shared under one mutex: m_wake tells the worker of a new job or the stop, m_idle tells drain()
 * that nothing waits or runs. The mutex is free while a job runs, so more can be submitted
 * meanwhile.
 */
#include "storagequeue.h"

#include <algorithm>
#include <chrono>
#include <utility>

// m_thread is declared last, so the mutex, conditions and flags exist before run() uses them.
StorageQueue::StorageQueue() : m_thread([this] { run(); }) {}

StorageQueue::~StorageQueue()
{
    drain();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void StorageQueue::submit(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back({std::string(), std::move(job)});
    }
    m_wake.notify_one();
}

void StorageQueue::submitLatest(const std::string &key, std::function<void()> job)
{
    if (key.empty()) {
        submit(std::move(job));
        return;
    }
    std::function<void()> replaced;  // released outside the lock: it may hold a large value
    {
        std::lock_guard lock(m_mutex);
        const auto waiting = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const Job &j) { return j.key == key; });
        if (waiting != m_jobs.end()) {
            replaced = std::exchange(waiting->run, std::move(job));
        } else {
            m_jobs.push_back({key, std::move(job)});
        }
    }
    m_wake.notify_one();
}

bool StorageQueue::drain(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_jobs.empty() && !m_busy; });
}

void StorageQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        // Tests the deque, not m_stopping, so jobs still queued at the stop run first.
        if (m_jobs.empty())
            return;  // stopping, nothing left
        // Once off the deque, the job is out of submitLatest()'s reach; a newer one of its key is
        // queued separately.
        auto job = std::move(m_jobs.front().run);
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        job();
        job = nullptr;  // release what the job holds before anyone is told the queue is idle
        lock.lock();
        m_busy = false;
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}

StorageQueue &storageQueue()
{
    static StorageQueue queue;
    return queue;
}
