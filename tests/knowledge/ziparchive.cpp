/*
 * Builds ZIP files from a list of entries through libarchive and reads back the names stored in
 * one. Writing turns each entry into a header, followed by data for non-empty regular files;
 * reading walks the headers alone. The two share no state and meet only in the file on disk.
 */
#include "ziparchive.h"

#include <QFile>
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

namespace ZipArchive {

void write(const QString &path, const QList<Entry> &entries)
{
    archive *zip = archive_write_new();
    archive_write_set_format_zip(zip);
    if (archive_write_open_filename(zip, QFile::encodeName(path).constData()) != ARCHIVE_OK)
        qFatal("cannot write %s", qPrintable(path));
    for (const Entry &item : entries) {
        archive_entry *entry = archive_entry_new();
        const QByteArray name = item.name.toUtf8();
        archive_entry_set_pathname(entry, name.constData());
        archive_entry_set_perm(entry, 0644);
        switch (item.kind) {
        case Entry::Kind::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size has to be set before the header is written, since the data after it is
            // counted against it.
            archive_entry_set_size(entry, item.bytes.size());
            break;
        case Entry::Kind::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            // Replaces the 0644 set above, which would leave the folder without its search bits.
            archive_entry_set_perm(entry, 0755);
            break;
        case Entry::Kind::SymbolicLink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.bytes.constData());
            break;
        }
        archive_write_header(zip, entry);
        // A link's target is already in the entry, so its bytes are not written as content.
        if (item.kind == Entry::Kind::File && !item.bytes.isEmpty())
            archive_write_data(zip, item.bytes.constData(), size_t(item.bytes.size()));
        archive_entry_free(entry);
    }
    archive_write_close(zip);
    archive_write_free(zip);
}

QStringList names(const QString &path)
{
    QStringList found;
    archive *zip = archive_read_new();
    archive_read_support_format_zip(zip);
    if (archive_read_open_filename(zip, QFile::encodeName(path).constData(), 16384) == ARCHIVE_OK) {
        archive_entry *entry = nullptr;
        // Stops at the end and equally at the first header that is not ARCHIVE_OK, keeping the
        // names found so far.
        while (archive_read_next_header(zip, &entry) == ARCHIVE_OK)
            found.append(QString::fromUtf8(archive_entry_pathname(entry)));
    }
    archive_read_free(zip);
    return found;
}

}  // namespace ZipArchive
