#pragma once

#include <QString>
#include <QStringView>

// A file name split at its last dot: "Project Plan.md" is "Project Plan" and "md". A name without
// a dot, or whose only dot leads (".bashrc"), or that ends in a dot, has no extension.
namespace FileNameParts {
// Lower-cased.
QString extension(QStringView path);
// The last path component without its extension.
QString base(QStringView path);
}  // namespace FileNameParts
