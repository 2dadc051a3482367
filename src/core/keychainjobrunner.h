#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

class QObject;
class QThread;

// Runs Secret Service jobs (QtKeychain) one at a time on a thread of their own and waits for each
// with a bound. A keyring that never answers, such as a locked one waiting on a password prompt,
// therefore cannot freeze the caller: the call gives up after the bound, and while that job is
// still outstanding every later call gives up at once instead of queueing behind it.
class KeychainJobRunner {
public:
    enum class Status { ok, notFound, failed, timedOut, busy };
    enum class Encoding { text, binary };
    struct Result {
        Status status = Status::failed;
        QByteArray data;  // the stored bytes, for a read that succeeded
        QString error;  // the keyring's message, for diagnostics only
    };

    static KeychainJobRunner &instance();

    Result read(const QString &service, const QString &account);
    // Replaces the item in one step: the Secret Service stores with "replace" set.
    Result write(const QString &service, const QString &account, const QByteArray &bytes,
                 Encoding encoding = Encoding::text);
    Result remove(const QString &service, const QString &account);

    std::chrono::milliseconds timeout() const;
    void setTimeout(std::chrono::milliseconds timeout);

    static constexpr std::chrono::milliseconds defaultTimeout{25000};

private:
    enum class Kind { read, write, remove };
    struct Request {
        Kind kind;
        QString service;
        QString account;
        QByteArray bytes;
        Encoding encoding = Encoding::text;
    };
    struct Pending;

    KeychainJobRunner();
    Result run(Request request);
    void start(const Request &request, const std::shared_ptr<Pending> &pending);
    static void shutDown();

    std::mutex m_serial;
    std::atomic<int> m_unfinished{0};
    std::atomic<long long> m_timeoutMs{defaultTimeout.count()};
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr;
};
