#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>

class QObject;
class QThread;

// Runs Secret Service jobs (QtKeychain) one at a time, in the order asked, on a thread of their
// own. Each job has a bound: a keyring that never answers, such as a locked one waiting on a
// password prompt, makes that job give up after the bound, and while it is still outstanding
// every later job gives up at once instead of queueing behind it.
//
// The GUI thread uses the `…Later` forms, which return at once; the plain forms wait for their
// job and are for start-up and other threads. Both kinds share one queue, so a read asked after a
// write sees it.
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

    // The same jobs without waiting: the future is finished with the result, within the bound.
    QFuture<Result> readLater(const QString &service, const QString &account);
    QFuture<Result> writeLater(const QString &service, const QString &account, const QByteArray &bytes,
                               Encoding encoding = Encoding::text);
    QFuture<Result> removeLater(const QString &service, const QString &account);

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
    struct Queued {
        Request request;
        std::shared_ptr<Pending> pending;
    };

    KeychainJobRunner();
    std::shared_ptr<Pending> submit(Request request);
    Result run(Request request);
    // The rest run on the keyring thread.
    void accept(Queued queued);
    void startNext();
    void finished(const std::shared_ptr<Pending> &pending, Result result);
    void overran(const std::shared_ptr<Pending> &pending);
    static void shutDown();

    std::atomic<long long> m_timeoutMs{defaultTimeout.count()};
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr;
    // Keyring thread only.
    std::deque<Queued> m_queue;
    bool m_running = false;  // a job is with the keyring
    bool m_stuck = false;  // and has outlived its bound
};
