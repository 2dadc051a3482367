#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One worker thread that runs every write and delete of stored files, one job at a time, in the
// order submitted. Callers never wait for it; the app drains it, with a bound, when it quits.
class StorageQueue {
public:
    StorageQueue();
    ~StorageQueue();
    StorageQueue(const StorageQueue &) = delete;
    StorageQueue &operator=(const StorageQueue &) = delete;

    void submit(std::function<void()> job);
    // Waits until every job submitted so far has run; false when the bound ran out first.
    bool drain(int timeoutMs = 5000);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

StorageQueue &storageQueue();
