/*
 * Runs keyring jobs one at a time on a thread of its own and bounds how long each may take.
 * submit() posts a request to that thread, accept() queues it, and startNext() starts it once no
 * other job is running. The outcome arrives through finished() or, when the bound passes first,
 * through overran(). The queue and the running and stuck flags are used on the keyring thread
 * alone, so they need no lock. Callers wait on the Pending's semaphore or take its future.
 */
#include "keychainjobrunner.h"

#include <QCoreApplication>
#include <QPromise>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <qt6keychain/keychain.h>

// One job's outcome, settled once on the keyring thread: by the keyring's answer, by its bound, or
// at once when the job cannot run.
struct KeychainJobRunner::Pending {
    // Two ways to the same outcome: run() waits on the semaphore, the Later calls hand out the
    // promise's future. Pending is shared, so it outlives a caller that stopped waiting.
    QSemaphore done;
    QPromise<Result> promise;
    Result result;
    bool settled = false;

    void settle(Result outcome)
    {
        // A job can be settled twice, first by its bound and then by a late answer; the second
        // outcome is dropped.
        if (settled)
            return;
        settled = true;
        result = std::move(outcome);
        promise.addResult(result);
        promise.finish();
        // Released last, because run() reads the result as soon as it has acquired the semaphore.
        done.release();
    }
};

KeychainJobRunner &KeychainJobRunner::instance()
{
    // Deliberately never destroyed: a job may still be outstanding when the process ends.
    static KeychainJobRunner *runner = new KeychainJobRunner;
    return *runner;
}

KeychainJobRunner::KeychainJobRunner()
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("keychain"));
    m_context = new QObject;
    // Calls posted to this object run in the new thread's event loop.
    m_context->moveToThread(m_thread);
    m_thread->start();
    // Qt runs post routines when the application object is destroyed.
    qAddPostRoutine(&KeychainJobRunner::shutDown);
}

void KeychainJobRunner::shutDown()
{
    KeychainJobRunner &self = instance();
    self.m_thread->quit();
    // A job stuck on the keyring must not hold up the exit; the thread is then left behind.
    if (self.m_thread->wait(1000)) {
        delete self.m_context;
        // From here on submit() fails requests at once instead of posting them to a deleted
        // object.
        self.m_context = nullptr;
    }
}

std::chrono::milliseconds KeychainJobRunner::timeout() const
{
    return std::chrono::milliseconds(m_timeoutMs.load());
}

void KeychainJobRunner::setTimeout(std::chrono::milliseconds timeout)
{
    // Applies to jobs started later; a running job keeps the bound its timer was started with.
    m_timeoutMs = timeout.count();
}

KeychainJobRunner::Result KeychainJobRunner::read(const QString &service, const QString &account)
{
    return run({Kind::read, service, account, {}, Encoding::text});
}

KeychainJobRunner::Result KeychainJobRunner::write(const QString &service, const QString &account,
                                                   const QByteArray &bytes, Encoding encoding)
{
    return run({Kind::write, service, account, bytes, encoding});
}

KeychainJobRunner::Result KeychainJobRunner::remove(const QString &service, const QString &account)
{
    return run({Kind::remove, service, account, {}, Encoding::text});
}

QFuture<KeychainJobRunner::Result> KeychainJobRunner::readLater(const QString &service, const QString &account)
{
    // The returned pointer is dropped here, but the queued request holds its own, which keeps the
    // promise alive until it is settled.
    return submit({Kind::read, service, account, {}, Encoding::text})->promise.future();
}

QFuture<KeychainJobRunner::Result> KeychainJobRunner::writeLater(const QString &service, const QString &account,
                                                                 const QByteArray &bytes, Encoding encoding)
{
    return submit({Kind::write, service, account, bytes, encoding})->promise.future();
}

QFuture<KeychainJobRunner::Result> KeychainJobRunner::removeLater(const QString &service, const QString &account)
{
    return submit({Kind::remove, service, account, {}, Encoding::text})->promise.future();
}

std::shared_ptr<KeychainJobRunner::Pending> KeychainJobRunner::submit(Request request)
{
    auto pending = std::make_shared<Pending>();
    // Started before the request is posted, since settle() may run on the other thread right
    // afterwards.
    pending->promise.start();
    if (!m_context) {
        pending->settle({Status::failed, {}, QStringLiteral("the keyring worker is not running")});
        return pending;
    }
    // Queued, so the caller returns without waiting and requests reach accept() in the order they
    // were posted.
    QMetaObject::invokeMethod(
        m_context, [this, queued = Queued{std::move(request), pending}]() mutable { accept(std::move(queued)); },
        Qt::QueuedConnection);
    return pending;
}

// Waits up to twice the bound plus a second: a bound of 5000 ms gives 11000 ms. Giving up does not
// cancel the request, so a write reported as timed out may still take effect later.
KeychainJobRunner::Result KeychainJobRunner::run(Request request)
{
    // Waiting here would block the event loop that has to settle the job.
    if (QThread::currentThread() == m_thread)
        return {Status::failed, {}, QStringLiteral("the keyring worker cannot wait for itself")};
    const std::shared_ptr<Pending> pending = submit(std::move(request));
    // The keyring thread settles each job within its bound once it starts; the margin covers the
    // jobs queued ahead of this one.
    if (!pending->done.tryAcquire(1, int(2 * m_timeoutMs.load() + 1000)))
        return {Status::timedOut, {}, QStringLiteral("the keyring did not answer in time")};
    return pending->result;
}

void KeychainJobRunner::accept(Queued queued)
{
    // While an overdue job is outstanding, new requests are refused at once; queued, they would
    // have to wait for an answer that may not come.
    if (m_stuck) {
        queued.pending->settle({Status::busy, {}, QStringLiteral("an earlier keyring request has not finished")});
        return;
    }
    m_queue.push_back(std::move(queued));
    startNext();
}

// Does not cancel the overdue job. m_running stays set, so no other job starts until the keyring
// answers and finished() clears both flags.
void KeychainJobRunner::overran(const std::shared_ptr<Pending> &pending)
{
    m_stuck = true;
    pending->settle({Status::timedOut, {}, QStringLiteral("the keyring did not answer in time")});
    // The waiting requests are settled too, so their callers need not sit out their own time
    // limits.
    while (!m_queue.empty()) {
        m_queue.front().pending->settle(
            {Status::busy, {}, QStringLiteral("an earlier keyring request has not finished")});
        m_queue.pop_front();
    }
}

void KeychainJobRunner::finished(const std::shared_ptr<Pending> &pending, Result result)
{
    pending->settle(std::move(result));  // nothing when its bound settled it first
    // Both flags are cleared before startNext(), which would otherwise return at once. A late
    // answer thus puts the runner back to work after an overrun.
    m_running = false;
    m_stuck = false;
    startNext();
}

void KeychainJobRunner::startNext()
{
    // Called after each accepted request and each finished job; this test keeps it to one job at a
    // time.
    if (m_running || m_queue.empty())
        return;
    Queued next = std::move(m_queue.front());
    m_queue.pop_front();
    m_running = true;
    const Request &request = next.request;
    const std::shared_ptr<Pending> pending = next.pending;

    QKeychain::Job *job = nullptr;
    switch (request.kind) {
    case Kind::read:
        job = new QKeychain::ReadPasswordJob(request.service);
        break;
    case Kind::write: {
        auto *write = new QKeychain::WritePasswordJob(request.service);
        if (request.encoding == Encoding::text)
            write->setTextData(QString::fromUtf8(request.bytes));
        else
            write->setBinaryData(request.bytes);
        job = write;
        break;
    }
    case Kind::remove:
        job = new QKeychain::DeletePasswordJob(request.service);
        break;
    }
    // The job deletes itself after finishing and takes its child timer along.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);  // never a plaintext copy on disk
    job->setKey(request.account);

    auto *bound = new QTimer(job);
    bound->setSingleShot(true);
    // The job is also the context object, so the connection ends with it and the handler runs on
    // the keyring thread.
    QObject::connect(bound, &QTimer::timeout, job, [this, pending] { overran(pending); });
    const Kind kind = request.kind;
    QObject::connect(job, &QKeychain::Job::finished, job, [this, pending, kind, bound](QKeychain::Job *done) {
        // The job is deleted some time after this signal. A timeout in between could set m_stuck
        // with no job left to clear it, and accept() would then refuse later requests.
        bound->stop();
        Result result;
        switch (done->error()) {
        case QKeychain::NoError:
            result.status = Status::ok;
            // The cast holds because a read request created a ReadPasswordJob above; other kinds
            // leave the data empty.
            if (kind == Kind::read)
                result.data = static_cast<QKeychain::ReadPasswordJob *>(done)->binaryData();
            break;
        case QKeychain::EntryNotFound:
            result.status = Status::notFound;
            break;
        default:
            result.status = Status::failed;
            result.error = done->errorString();
            break;
        }
        finished(pending, std::move(result));
    });
    // Armed before the job starts: if the job finished within start(), a timer started afterwards
    // would still run and report an overrun.
    bound->start(int(m_timeoutMs.load()));
    job->start();
}
