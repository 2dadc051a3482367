#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The text layer of a PDF file, read with Poppler.
namespace PdfDocumentText {
struct Contents {
    std::optional<QString> title;  // the document's title attribute, when it has a non-empty one
    QStringList pages;  // one text per page in page order; empty for a page without text
};

// Nothing when the file cannot be opened as a PDF (or is locked with a password).
std::optional<Contents> read(const QString &path);
}  // namespace PdfDocumentText
