/*
 * Extracts page text inside PopplerDocument::use, thus under its lock. One function collects every
 * page at once, the other lends out a reader that extracts a page when asked.
 */
#include "pdfdocumenttext.h"

#include "popplerdocument.h"

#include <QRectF>
#include <memory>

namespace {

QString pageText(const Poppler::Document &document, int index)
{
    // A page that cannot be loaded gives an empty text, so later pages keep their index.
    const std::unique_ptr<Poppler::Page> page = document.page(index);
    return page ? page->text(QRectF()) : QString();
}

}  // namespace

namespace PdfDocumentText {

std::optional<Contents> read(const QString &path)
{
    std::optional<Contents> contents;
    PopplerDocument::use(path, [&contents](Poppler::Document &document) {
        // Filled only once the document is open; otherwise the result stays empty.
        contents.emplace();
        const QString title = document.info(QStringLiteral("Title"));
        if (!title.isEmpty())
            contents->title = title;
        for (int i = 0; i < document.numPages(); ++i)
            contents->pages.append(pageText(document, i));
    });
    return contents;
}

bool readPages(const QString &path, const std::function<void(int pageCount, const PageText &pageText)> &use)
{
    return PopplerDocument::use(path, [&use](Poppler::Document &document) {
        // The reader refers to the open document and must not be kept after `use` returns.
        use(document.numPages(), [&document](int index) { return pageText(document, index); });
    });
}

}  // namespace PdfDocumentText
