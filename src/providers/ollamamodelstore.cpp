/*
 * Finds blob files in the local model store that no manifest names, and deletes the files a caller
 * passes in. A scan first walks the manifests folder and gathers the blob names found there, then
 * lists the blobs folder and keeps old digest-named files outside that set. Doubt about the
 * manifests, such as a link, an unreadable folder or a file that does not parse, ends the scan
 * with an empty result. An empty result can therefore mean "unsure" as well as "nothing to
 * reclaim".
 */
#include "ollamamodelstore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

constexpr qint64 kMaxManifestBytes = 4 * 1024 * 1024;
// Hidden and System make the listing show dot files, dangling links and special files too; left
// out, they would be skipped silently and the walk would look complete.
const QDir::Filters kEverything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

// isFile() follows links and says yes for a link to a file, so the link test is needed as well.
bool isPlainFile(const QFileInfo &info)
{
    return !info.isSymLink() && info.isFile();
}

// The blob file name of a digest text: "sha256:…" is stored as "sha256-…".
std::optional<QString> blobName(const QJsonValue &entry)
{
    if (!entry.isObject())
        return std::nullopt;
    const QJsonValue digest = entry.toObject().value(QLatin1String("digest"));
    if (!digest.isString())
        return std::nullopt;
    return digest.toString().replace(QLatin1Char(':'), QLatin1Char('-'));
}

// Every blob one manifest names; nullopt when it is not a manifest we understand, which then
// protects everything.
std::optional<QStringList> manifestBlobs(const QString &path)
{
    QFile file(path);
    if (file.size() > kMaxManifestBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject manifest = document.object();
    const std::optional<QString> config = blobName(manifest.value(QLatin1String("config")));
    const QJsonValue layers = manifest.value(QLatin1String("layers"));
    if (!config || !layers.isArray())
        return std::nullopt;
    QStringList names{*config};
    for (const QJsonValue &layer : layers.toArray()) {
        const std::optional<QString> name = blobName(layer);
        if (!name)
            return std::nullopt;
        names.append(*name);
    }
    return names;
}

}  // namespace

QString OllamaModelStore::location()
{
    const QString configured = qEnvironmentVariable("OLLAMA_MODELS");
    if (!configured.isEmpty())
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.ollama/models");
}

bool OllamaModelStore::isDigestName(const QString &name)
{
    static const QRegularExpression digest(QStringLiteral("^sha256-[0-9a-f]{64}$"));
    return digest.match(name).hasMatch();
}

std::optional<QSet<QString>> OllamaModelStore::referencedBlobs(const QString &store)
{
    const QFileInfo root(store + QStringLiteral("/manifests"));
    // A missing manifests folder must give nullopt: an empty set would say that no blob is in use,
    // and the scan would then offer all the old ones.
    if (root.isSymLink() || !root.isDir() || !root.isReadable() || !root.isExecutable())
        return std::nullopt;
    QSet<QString> referenced;
    // Without following links: a link could lead anywhere, so one makes the walk incomplete.
    QDirIterator walk(root.filePath(), kEverything, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        const QFileInfo entry = walk.fileInfo();
        if (entry.isSymLink())
            return std::nullopt;
        if (entry.isDir()) {
            // QDirIterator passes over a folder it cannot open without an error, so the manifests
            // inside would go missing unnoticed; this check turns that into nullopt.
            if (!entry.isReadable() || !entry.isExecutable())
                return std::nullopt;
            continue;
        }
        if (!entry.isFile())
            return std::nullopt;
        const std::optional<QStringList> names = manifestBlobs(entry.filePath());
        if (!names)
            return std::nullopt;
        for (const QString &name : *names)
            referenced.insert(name);
    }
    return referenced;
}

LeftoverScan OllamaModelStore::scanLeftoverDownloads(const QString &store, const QDateTime &now)
{
    const QFileInfo blobs(store + QStringLiteral("/blobs"));
    if (blobs.isSymLink() || !blobs.isDir() || !blobs.isWritable())
        return {};
    const std::optional<QSet<QString>> referenced = referencedBlobs(store);
    if (!referenced)
        return {};
    // With now at 12:00 and the 10-minute window this is 11:50. A file changed at 11:50 sharp is
    // no longer fresh; one dated in the future is.
    const QDateTime freshSince = now.addSecs(-std::chrono::seconds(freshWindow).count());

    QDir folder(blobs.filePath());
    if (!folder.isReadable())
        return {};
    const QFileInfoList entries = folder.entryInfoList(kEverything, QDir::NoSort);
    LeftoverScan scan;
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        const bool fresh = entry.lastModified() > freshSince;
        // An old partial file is skipped, not offered; a fresh one throws away what the loop has
        // gathered so far.
        if (name.contains(QLatin1String("partial"))) {
            // A pull is writing here now: what it has finished is not named by a manifest yet.
            if (fresh)
                return {};
            continue;
        }
        if (!isPlainFile(entry) || !isDigestName(name) || referenced->contains(name) || fresh)
            continue;
        scan.bytes += std::max<qint64>(entry.size(), 0);
        scan.files.append(entry.absoluteFilePath());
    }
    return scan;
}

void OllamaModelStore::deleteFiles(const QStringList &files)
{
    for (const QString &path : files) {
        // Time passes between scan and deletion, so the file type is looked at again here. The
        // manifests are not, so the list should come from a recent scan.
        if (isPlainFile(QFileInfo(path)))
            QFile::remove(path);
    }
}
