#include "keychainjobrunner.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <qt6keychain/keychain.h>

struct KeychainJobRunner::Pending {
    QSemaphore done;
    Result result;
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
    m_context->moveToThread(m_thread);
    m_thread->start();
    qAddPostRoutine(&KeychainJobRunner::shutDown);
}

void KeychainJobRunner::shutDown()
{
    KeychainJobRunner &self = instance();
    self.m_thread->quit();
    // A job stuck on the keyring must not hold up the exit; the thread is then left behind.
    if (self.m_thread->wait(1000)) {
        delete self.m_context;
        self.m_context = nullptr;
    }
}

std::chrono::milliseconds KeychainJobRunner::timeout() const
{
    return std::chrono::milliseconds(m_timeoutMs.load());
}

void KeychainJobRunner::setTimeout(std::chrono::milliseconds timeout)
{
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

KeychainJobRunner::Result KeychainJobRunner::run(Request request)
{
    std::lock_guard serial(m_serial);
    if (!m_context || QThread::currentThread() == m_thread)
        return {Status::failed, {}, QStringLiteral("the keyring worker is not running")};
    if (m_unfinished.load() > 0)
        return {Status::busy, {}, QStringLiteral("an earlier keyring request has not finished")};

    auto pending = std::make_shared<Pending>();
    ++m_unfinished;
    QMetaObject::invokeMethod(
        m_context, [this, request = std::move(request), pending] { start(request, pending); }, Qt::QueuedConnection);
    if (!pending->done.tryAcquire(1, int(m_timeoutMs.load())))
        return {Status::timedOut, {}, QStringLiteral("the keyring did not answer in time")};
    return pending->result;
}

void KeychainJobRunner::start(const Request &request, const std::shared_ptr<Pending> &pending)
{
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
    job->setAutoDelete(true);
    job->setInsecureFallback(false);  // never a plaintext copy on disk
    job->setKey(request.account);
    const Kind kind = request.kind;
    QObject::connect(job, &QKeychain::Job::finished, job, [this, pending, kind](QKeychain::Job *done) {
        Result result;
        switch (done->error()) {
        case QKeychain::NoError:
            result.status = Status::ok;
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
        pending->result = std::move(result);
        --m_unfinished;
        pending->done.release();
    });
    job->start();
}
