/*
 * Walks a folder tree through directory descriptors and collects the size and modification time of
 * each file that a rule accepts. scan opens the root, and Walk::enter then lists a folder and
 * calls itself for each subfolder it may enter. The keys of the result are paths relative to the
 * root, joined with "/".
 */
#include "folderscan.h"

#include "filechunker.h"
#include "filenameparts.h"
#include "knowledgeaccess.h"
#include "knowledgeingestor.h"

#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isIndexed(const QString &name, qint64 size)
{
    if (!KnowledgeAccess::allowsName(name, false))
        return false;
    const QString extension = FileNameParts::extension(name);
    const qint64 maxBytes
        = extension == QLatin1String("pdf") ? FileChunker::maxPdfFileBytes : FileChunker::maxTextFileBytes;
    // A file of 5,000,000 bytes is within the limit as a PDF but not with another extension; an
    // empty file is refused.
    return SearchIndex::indexedExtensions().contains(extension) && size >= 1 && size <= maxBytes;
}

class Walk {
public:
    explicit Walk(FolderScan::FileRule counts) : m_counts(counts) {}

    QHash<QString, SearchIndex::FileStamp> entries;

    // Takes over `folder` (an open directory descriptor) and closes it.
    void enter(int folder, const QString &prefix)
    {
        // On success the listing owns the descriptor and closedir releases it; on failure it is
        // still ours to close.
        DIR *listing = fdopendir(folder);
        if (!listing) {
            close(folder);
            return;
        }
        while (const dirent *entry = readdir(listing)) {
            const char *raw = entry->d_name;
            if (raw[0] == '.')
                continue;  // hidden, and "." and ".."
            const QString name = QFile::decodeName(raw);
            if (QFile::encodeName(name) != raw)
                continue;  // a name that is not valid UTF-8 could not be opened again by name
            struct stat info;
            // Looks the name up relative to the open folder and describes a link itself, not its
            // target, so a link matches neither branch below.
            if (fstatat(dirfd(listing), raw, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const QString path = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
            if (S_ISDIR(info.st_mode)) {
                if (!KnowledgeAccess::allowsName(name, true))
                    continue;
                // O_NOFOLLOW makes the open fail if the name has become a link since the check
                // above.
                const int child = openat(dirfd(listing), raw, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                // The child descriptor now belongs to the nested call. The parent listing stays
                // open meanwhile, so one descriptor is held per level of depth.
                if (child >= 0)
                    enter(child, path);
            } else if (S_ISREG(info.st_mode)) {
                if (!m_counts(name, qint64(info.st_size)))
                    continue;
                const double mtime = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
                entries.insert(path, {mtime, qint64(info.st_size)});
            }
            // Symbolic links, sockets and devices are passed over.
        }
        closedir(listing);
    }

private:
    FolderScan::FileRule m_counts;
};

}  // namespace

namespace FolderScan {

QHash<QString, SearchIndex::FileStamp> scan(const QString &root)
{
    return scan(root, &isIndexed);
}

QHash<QString, SearchIndex::FileStamp> scan(const QString &root, FileRule counts)
{
    Walk walk(counts);
    // Without O_NOFOLLOW, a root that is itself a symbolic link is opened.
    const int folder = open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
        walk.enter(folder, QString());
    return walk.entries;
}

}  // namespace FolderScan
