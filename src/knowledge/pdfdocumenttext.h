#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The text layer of a PDF file, read with Poppler.
namespace PdfDocumentText {
struct Contents {
    std::optional<QString> title;  // the document's title attribute, when it has a non-empty one
    QStringList pages;  // one text per page in page order; empty for a page without text
};

// Nothing when the file cannot be opened as a PDF (or is locked with a password).
std::optional<Contents> read(const QString &path);

// The text of one page, by its index from 0.
using PageText = std::function<QString(int index)>;
// Opens the PDF and hands `use` its page count and a reader of single pages, so that only the
// pages wanted are ever extracted. False, without calling `use`, when it does not open.
bool readPages(const QString &path, const std::function<void(int pageCount, const PageText &pageText)> &use);
}  // namespace PdfDocumentText
