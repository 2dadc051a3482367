#pragma once

#include <QString>
#include <QStringList>

// The numbered lines a preview shows of a text file: within the read limit of every knowledge
// read (a cited file of gigabytes is never read whole) and at most `maxLines` of them. A file
// that cannot be read, is binary or is not text shows as one empty line.
namespace PreviewLines {
inline constexpr int maxLines = 20'000;
QStringList read(const QString &path);
}  // namespace PreviewLines
