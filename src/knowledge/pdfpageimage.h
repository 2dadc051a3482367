#pragma once

#include <QImage>
#include <QString>
#include <optional>

// Pages of a PDF as pictures, for showing a cited page. Blocks; call it off the GUI thread.
namespace PdfPageImage {
// The number of pages; nothing when the file does not open as a PDF.
std::optional<int> pageCount(const QString &path);
// Page `index` (from 0) rendered `width` pixels wide on white; a null image when it cannot be.
QImage render(const QString &path, int index, int width);
}  // namespace PdfPageImage
