/*
 * Makes a KnowledgeBase record from a folder or a ZIP archive and finds Obsidian vaults to offer.
 * ingest only moves ingestNow to a worker thread; ingestNow uses a folder in place or has unzip
 * unpack an archive through libarchive, and then counts the text files below the resulting root.
 * Errors travel as optional strings holding the reason until ingestNow logs them and returns
 * nothing. No state is kept between calls apart from the two constant name sets.
 */
#include "knowledgeingestor.h"

#include "filenameparts.h"
#include "folderscan.h"
#include "logging.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QtConcurrent>
#include <algorithm>
#include <archive.h>
#include <archive_entry.h>

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The empty string at the end lets names without an extension pass the same lookup.
const QSet<QString> &KnowledgeIngestor::allowedExtensions()
{
    static const QSet<QString> extensions{
        // plain text and markup
        QStringLiteral("txt"), QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("rst"),
        // source code
        QStringLiteral("swift"), QStringLiteral("js"), QStringLiteral("ts"), QStringLiteral("jsx"),
        QStringLiteral("tsx"), QStringLiteral("mjs"), QStringLiteral("py"), QStringLiteral("rb"), QStringLiteral("go"),
        QStringLiteral("rs"), QStringLiteral("java"), QStringLiteral("kt"), QStringLiteral("cs"), QStringLiteral("cpp"),
        QStringLiteral("c"), QStringLiteral("h"),
        // web
        QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("css"), QStringLiteral("scss"),
        QStringLiteral("sass"),
        // data and configuration
        QStringLiteral("json"), QStringLiteral("yaml"), QStringLiteral("yml"), QStringLiteral("toml"),
        QStringLiteral("env"),
        // shell
        QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("fish"),
        // other
        QStringLiteral("sql"), QStringLiteral("graphql"), QStringLiteral("xml"), QStringLiteral("plist"),
        QStringLiteral("csv"), QStringLiteral("tsv"),
        // no extension
        QString()};
    return extensions;
}

const QSet<QString> &KnowledgeIngestor::skippedFolders()
{
    // "vendor/bundle" can never equal one name; such a folder is left out through "vendor".
    static const QSet<QString> folders{
        QStringLiteral("node_modules"),  QStringLiteral(".npm"),          QStringLiteral(".yarn"),
        QStringLiteral(".pnp"),          QStringLiteral(".venv"),         QStringLiteral("venv"),
        QStringLiteral("env"),           QStringLiteral("__pycache__"),   QStringLiteral(".mypy_cache"),
        QStringLiteral(".pytest_cache"), QStringLiteral(".tox"),          QStringLiteral("site-packages"),
        QStringLiteral("dist-packages"), QStringLiteral("vendor/bundle"), QStringLiteral(".bundle"),
        QStringLiteral("vendor"),        QStringLiteral("target"),        QStringLiteral(".gradle"),
        QStringLiteral("build"),         QStringLiteral(".m2"),           QStringLiteral(".build"),
        QStringLiteral("DerivedData"),   QStringLiteral("Pods"),          QStringLiteral(".swiftpm"),
        QStringLiteral("dist"),          QStringLiteral("out"),           QStringLiteral(".next"),
        QStringLiteral(".nuxt"),         QStringLiteral(".svelte-kit"),   QStringLiteral(".git"),
        QStringLiteral(".svn"),          QStringLiteral(".hg"),           QStringLiteral(".idea"),
        QStringLiteral(".vscode"),       QStringLiteral(".vs"),           QStringLiteral(".cache"),
        QStringLiteral("tmp"),           QStringLiteral("temp"),          QStringLiteral("coverage"),
        QStringLiteral(".turbo")};
    return folders;
}

namespace {

constexpr qint64 maxCountedBytes = 499'999;

// The filter countFiles hands to the folder scan. Empty files are left out; one of 499,999 bytes
// counts and one of 500,000 does not.
bool isCounted(const QString &name, qint64 size)
{
    return KnowledgeIngestor::allowedExtensions().contains(FileNameParts::extension(name)) && size >= 1
        && size <= maxCountedBytes;
}

// Logs the reason and gives the empty result, so that ingestNow can leave with a single return.
std::optional<KnowledgeBase> failed(const QString &reason)
{
    qCCritical(apiLogger, "KnowledgeIngestor error: %s", qPrintable(reason));
    return std::nullopt;
}

// Owns the read handle, so each early return in unzip frees it.
struct ArchiveReader {
    archive *handle = archive_read_new();
    ~ArchiveReader()
    {
        archive_read_free(handle);
    }
};

// Owns the disk-writing handle. Freeing also closes it when an error cuts unzip short; on success
// unzip closes it itself, because a failure in the destructor could not be reported.
struct DiskWriter {
    archive *handle = archive_write_disk_new();
    ~DiskWriter()
    {
        archive_write_free(handle);
    }
};

QString archiveError(archive *handle)
{
    // libarchive gives a null message when it recorded no error text, and QString::arg needs
    // something to show.
    const char *message = archive_error_string(handle);
    return message ? QString::fromLocal8Bit(message) : QStringLiteral("unknown archive error");
}

// A relative path made only of plain names: no absolute path, no "." or ".." component.
bool staysInside(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    // Judged by name alone: "a/../b" is refused although it would end up inside, while "a//b"
    // passes because empty parts are skipped.
    for (const QStringView part : QStringView(path).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    }
    return true;
}

// Copies the data of the current entry to the disk writer.
std::optional<QString> copyData(archive *reader, archive *writer)
{
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        // Each block comes with its own offset, which is passed on to the writer so that gaps in a
        // sparse file keep their place.
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return std::nullopt;
        // libarchive's codes fall as things get worse: OK is 0, a warning -20, a failed operation
        // -25, a fatal error -30. Anything below the warning level ends the copy, and a mere
        // warning lets it go on.
        if (status < ARCHIVE_WARN)
            return archiveError(reader);
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN)
            return archiveError(writer);
    }
}

// One vault of an Obsidian list; a larger `ts` sorts earlier in obsidianVaults.
struct VaultEntry {
    double ts = 0;
    QString path;
};

// Adds the vaults of one list file to `vaults`. A file that is missing or has another shape adds
// nothing, so the other lists still count.
void readVaultList(const QString &file, QList<VaultEntry> &vaults)
{
    QFile list(file);
    if (!list.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(list.readAll());
    if (!document.isObject())
        return;
    const QJsonValue members = document.object().value(QStringLiteral("vaults"));
    if (!members.isObject())
        return;
    // Gathered apart from `vaults`, so that a list found bad halfway leaves no entries behind.
    QList<VaultEntry> found;
    for (const QJsonValue &value : members.toObject()) {
        if (!value.isObject())
            return;  // the whole list is not one Obsidian wrote
        const QJsonObject vault = value.toObject();
        const QJsonValue ts = vault.value(QStringLiteral("ts"));
        const QJsonValue path = vault.value(QStringLiteral("path"));
        // A vault without a text path is passed over. One whose time is not a number counts as 0
        // and sorts behind those with a positive time.
        if (path.isString())
            found.append({ts.isDouble() ? ts.toDouble() : 0.0, path.toString()});
    }
    vaults.append(found);
}

}  // namespace

// The parameters are taken by value because a coroutine may go on after the caller's arguments are
// gone; the lambda copies them again for the worker thread.
QCoro::Task<std::optional<KnowledgeBase>> KnowledgeIngestor::ingest(QString path, QString destDir)
{
    const auto work = [path, destDir] { return ingestNow(path, destDir); };
    QFuture<std::optional<KnowledgeBase>> future = QtConcurrent::run(work);
    co_return co_await future;
}

std::optional<KnowledgeBase> KnowledgeIngestor::ingestNow(const QString &path, const QString &destDir)
{
    const QFileInfo item(path);
    KnowledgeBase base;
    base.id = QUuid::createUuid();
    base.name = FileNameParts::base(item.fileName());
    base.sourcePath = item.fileName();
    // Folders are tested first, so a folder named "notes.zip" is used as a folder and not opened
    // as an archive.
    if (item.isDir()) {
        base.rootURL = QDir::cleanPath(item.absoluteFilePath());
    } else if (item.isFile() && item.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) {
        // The root lies one level below `destDir`. KnowledgeStore::removeBase relies on this when
        // it deletes the parent of an unpacked base's root, so both must change together.
        const QString target = QDir::cleanPath(destDir + QStringLiteral("/files"));
        if (!QDir().mkpath(target))
            return failed(QStringLiteral("could not create the folder %1").arg(target));
        if (const std::optional<QString> reason = unzip(item.absoluteFilePath(), target))
            return failed(*reason);
        base.rootURL = target;
        base.isExtracted = true;
    } else {
        return failed(QStringLiteral("%1 is neither a folder nor a ZIP archive").arg(item.fileName()));
    }
    // A first figure until the index has scanned the base; KnowledgeStore::setFileCount then
    // replaces it.
    base.fileCount = countFiles(base.rootURL);
    base.createdAt = QDateTime::currentDateTimeUtc();
    return base;
}

std::optional<QString> KnowledgeIngestor::unzip(const QString &archivePath, const QString &target)
{
    ArchiveReader reader;
    DiskWriter writer;
    archive_read_support_format_zip(reader.handle);
    // The secure mode refuses ".." and writing through a link already on disk; absolute paths
    // and links in the archive are refused before an entry reaches it.
    archive_write_disk_set_options(
        writer.handle, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    // The file is read in blocks of 64 KiB. The name is encoded as the file system expects it,
    // since libarchive takes bytes.
    if (archive_read_open_filename(reader.handle, QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        return QStringLiteral("cannot open %1: %2").arg(QFileInfo(archivePath).fileName(), archiveError(reader.handle));
    // Without links in the folder's own path, which the secure mode would take for an escape.
    const QString root = QFileInfo(target).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, and the names joined below would
    // then start at "/".
    if (root.isEmpty())
        return QStringLiteral("the folder %1 does not exist").arg(target);
    int leftOut = 0;
    for (;;) {
        archive_entry *entry = nullptr;
        const int status = archive_read_next_header(reader.handle, &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            return QStringLiteral("cannot read %1: %2")
                .arg(QFileInfo(archivePath).fileName(), archiveError(reader.handle));
        // An entry without a readable name becomes an empty string, which staysInside refuses.
        const char *raw = archive_entry_pathname(entry);
        const QString name = raw ? QFile::decodeName(raw) : QString();
        const mode_t type = archive_entry_filetype(entry);
        // A hard link can carry the type of a regular file, so it needs its own test; symbolic
        // links and devices fail the type test. The data of an entry passed over is skipped by the
        // next header read.
        if (!staysInside(name) || archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
            ++leftOut;
            continue;
        }
        // Made absolute because the disk writer would take a relative name from the process's
        // working directory.
        const QByteArray destination = QFile::encodeName(root + QLatin1Char('/') + name);
        archive_entry_set_pathname(entry, destination.constData());
        // Plain permissions for the owner: no set-id bits, nothing the archive's owner decides.
        archive_entry_set_perm(entry, type == AE_IFDIR ? 0755 : 0644);
        // An entry the writer refuses costs only itself, whereas a failure while its data is
        // copied ends the whole unpacking.
        if (archive_write_header(writer.handle, entry) < ARCHIVE_WARN) {
            ++leftOut;
            continue;
        }
        if (type == AE_IFREG && archive_entry_size(entry) > 0) {
            if (std::optional<QString> reason = copyData(reader.handle, writer.handle))
                return reason;
        }
        if (archive_write_finish_entry(writer.handle) < ARCHIVE_WARN)
            return archiveError(writer.handle);
    }
    // libarchive puts off some folder attributes, such as times, until closing, so the unpacking
    // has succeeded only once this has.
    if (archive_write_close(writer.handle) < ARCHIVE_WARN)
        return archiveError(writer.handle);
    if (leftOut > 0)
        qCWarning(apiLogger, "KnowledgeIngestor: left out %d archive entries (links or paths outside the folder)",
                  leftOut);
    return std::nullopt;
}

int KnowledgeIngestor::countFiles(const QString &root)
{
    return int(FolderScan::scan(root, &isCounted).size());
}

QStringList KnowledgeIngestor::obsidianVaults()
{
    const QString home = QDir::homePath();
    // An unset variable reads as empty. A relative value is ignored too, as the XDG base directory
    // rules ask, and ~/.config is used.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = home + QStringLiteral("/.config");
    const QStringList lists{
        config + QStringLiteral("/obsidian/obsidian.json"),
        home + QStringLiteral("/.var/app/md.obsidian.Obsidian/config/obsidian/obsidian.json"),
        home + QStringLiteral("/snap/obsidian/current/.config/obsidian/obsidian.json"),
    };
    QList<VaultEntry> vaults;
    for (const QString &list : lists)
        readVaultList(list, vaults);
    // Stable, so that vaults with equal times keep the order of the lists above.
    std::stable_sort(vaults.begin(), vaults.end(),
                     [](const VaultEntry &a, const VaultEntry &b) { return a.ts > b.ts; });
    QStringList paths;
    for (const VaultEntry &vault : std::as_const(vaults)) {
        // Cleaned before the comparison, so "/a/notes/" and "/a/notes" are one vault, which keeps
        // its most recent place.
        const QString path = QDir::cleanPath(vault.path);
        if (QDir::isAbsolutePath(path) && !paths.contains(path) && QFileInfo::exists(path))
            paths.append(path);
    }
    return paths;
}
