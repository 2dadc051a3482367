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

}  // namespace

namespace PdfDocumentText {

std::optional<Contents> read(const QString &path)
{
    const std::lock_guard guard(popplerLock());
    static const bool routed = [] {
        Poppler::setDebugErrorFunction(&logPopplerMessage, QVariant());
        return true;
    }();
    Q_UNUSED(routed);
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked())
        return std::nullopt;
    Contents contents;
    const QString title = document->info(QStringLiteral("Title"));
    if (!title.isEmpty())
        contents.title = title;
    for (int i = 0; i < document->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        contents.pages.append(page ? page->text(QRectF()) : QString());
    }
    return contents;
}

}  // namespace PdfDocumentText
