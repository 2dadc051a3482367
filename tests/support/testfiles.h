#pragma once

#include <QByteArray>
#include <QString>

// Whole files of a test's own data folder.
namespace TestFiles {
// The bytes of the file; empty when it cannot be read.
QByteArray read(const QString &path);
// Writes the bytes, replacing the file; stops the test binary when that fails.
void write(const QString &path, const QByteArray &bytes);
}  // namespace TestFiles
