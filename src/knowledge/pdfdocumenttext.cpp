#include "pdfdocumenttext.h"

#include "logging.h"

#include <QRectF>
#include <QVariant>
#include <memory>
#include <mutex>
#include <poppler-qt6.h>

namespace {

// Poppler writes its complaints about broken files to stderr unless told otherwise.
void logPopplerMessage(const QString &message, const QVariant &)
{
    qCDebug(apiLogger).noquote() << "PDF reader:" << message;
}

// Poppler keeps process-wide state that documents read on several threads at once can race on.
std::mutex &popplerLock()
{
    static std::mutex lock;
    return lock;
}

// Called with the lock held. Null when the file is no PDF or is locked with a password.
std::unique_ptr<Poppler::Document> load(const QString &path)
{
    static const bool routed = [] {
        Poppler::setDebugErrorFunction(&logPopplerMessage, QVariant());
        return true;
    }();
    Q_UNUSED(routed);
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked())
        return nullptr;
    return document;
}

QString pageText(const Poppler::Document &document, int index)
{
    const std::unique_ptr<Poppler::Page> page = document.page(index);
    return page ? page->text(QRectF()) : QString();
}

}  // namespace

namespace PdfDocumentText {

std::optional<Contents> read(const QString &path)
{
    const std::lock_guard guard(popplerLock());
    const std::unique_ptr<Poppler::Document> document = load(path);
    if (!document)
        return std::nullopt;
    Contents contents;
    const QString title = document->info(QStringLiteral("Title"));
    if (!title.isEmpty())
        contents.title = title;
    for (int i = 0; i < document->numPages(); ++i)
        contents.pages.append(pageText(*document, i));
    return contents;
}

bool readPages(const QString &path, const std::function<void(int pageCount, const PageText &pageText)> &use)
{
    const std::lock_guard guard(popplerLock());
    const std::unique_ptr<Poppler::Document> document = load(path);
    if (!document)
        return false;
    use(document->numPages(), [&document](int index) { return pageText(*document, index); });
    return true;
}

}  // namespace PdfDocumentText
