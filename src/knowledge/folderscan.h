#pragma once

#include "searchindex.h"

#include <QHash>
#include <QString>

// The walk over a knowledge base's folder that decides what the index reads: regular files with
// an indexed extension, of 1 byte up to 2,000,000 (80,000,000 for a PDF). Hidden names (a leading
// dot) and skipped folders are never entered, files named like secrets are passed over (the
// index never holds their text), and symbolic links are never followed, so nothing outside the
// root is ever seen. A root that cannot be read scans as empty.
namespace FolderScan {
QHash<QString, SearchIndex::FileStamp> scan(const QString &root);

// Whether a regular file counts, by its name and its size in bytes.
using FileRule = bool (*)(const QString &name, qint64 size);
// The same walk, keeping the files that `counts` takes.
QHash<QString, SearchIndex::FileStamp> scan(const QString &root, FileRule counts);
}  // namespace FolderScan
