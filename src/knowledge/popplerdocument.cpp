/*
 * Loads a PDF for one callback at a time. The guard is declared before the document, so the
 * document is destroyed before the lock is released.
 */
#include "popplerdocument.h"

#include "logging.h"

#include <QVariant>
#include <memory>
#include <mutex>

namespace {

// Poppler writes its complaints about broken files to stderr unless told otherwise.
void logPopplerMessage(const QString &message, const QVariant &)
{
    qCDebug(apiLogger).noquote() << "PDF reader:" << message;
}

std::mutex &popplerLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

namespace PopplerDocument {

bool use(const QString &path, const std::function<void(Poppler::Document &document)> &use)
{
    const std::lock_guard guard(popplerLock());
    // Runs once per process, on the first call and already under the lock.
    static const bool routed = [] {
        Poppler::setDebugErrorFunction(&logPopplerMessage, QVariant());
        return true;
    }();
    Q_UNUSED(routed);
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked())
        return false;
    // The mutex is not recursive: the callback must not open another PDF through this function.
    use(*document);
    return true;
}

}  // namespace PopplerDocument
