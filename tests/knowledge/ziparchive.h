#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Writes ZIP archives for the tests, entries exactly as given: also names no archiver would
// write, and links.
namespace ZipArchive {
struct Entry {
    enum class Kind { File, Folder, SymbolicLink };
    QString name;
    QByteArray bytes;  // a file's content, or a link's target
    Kind kind = Kind::File;
};
void write(const QString &path, const QList<Entry> &entries);
// The entry names as the archive holds them.
QStringList names(const QString &path);
}  // namespace ZipArchive
