#include "pdfpageimage.h"

#include "popplerdocument.h"

#include <algorithm>
#include <memory>

namespace {
constexpr double maxHeight = 8000;
}

namespace PdfPageImage {

std::optional<int> pageCount(const QString &path)
{
    std::optional<int> count;
    PopplerDocument::use(path, [&count](Poppler::Document &document) { count = document.numPages(); });
    return count;
}

QImage render(const QString &path, int index, int width)
{
    QImage image;
    PopplerDocument::use(path, [&](Poppler::Document &document) {
        const std::unique_ptr<Poppler::Page> page = document.page(index);
        if (!page || width <= 0)
            return;
        const QSizeF points = page->pageSizeF();
        if (points.width() <= 0 || points.height() <= 0)
            return;
        // 72 points to the inch: the resolution that makes the page `width` pixels wide, and a
        // strip of a page no taller than a few screens.
        const double dpi = 72.0 * std::min(width / points.width(), maxHeight / points.height());
        document.setRenderHint(Poppler::Document::Antialiasing);
        document.setRenderHint(Poppler::Document::TextAntialiasing);
        image = page->renderToImage(dpi, dpi);
    });
    return image;
}

}  // namespace PdfPageImage
