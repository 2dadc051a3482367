#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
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
    // Like submit, but a job of the same key still waiting is replaced by this one, in its place
    // in the order: of several writes of one file queued in a row, only the latest runs. A job
    // already running is never replaced, so a file is written at most once more than it is
    // being written.
    void submitLatest(const std::string &key, std::function<void()> job);
    // Waits until every job submitted so far has run; false when the bound ran out first.
    bool drain(int timeoutMs = 5000);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    struct Job {
        std::string key;  // empty: never replaced
        std::function<void()> run;
    };
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

StorageQueue &storageQueue();
