#pragma once

#include "knowledgebase.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// Turns what the user picked into a knowledge base: a folder is used where it is and never copied;
// a ZIP archive is unpacked into a folder of the application's own. Also counts the text files of
// a base, offers the Obsidian vaults on this machine, and holds the two name sets every walk over a
// base uses: which files are text and which folders are never entered.
class KnowledgeIngestor {
public:
    // Lower-case extensions of text files; the empty one stands for files without an extension.
    static const QSet<QString> &allowedExtensions();
    // Folder names compared whole and case-sensitively, one path component at a time.
    static const QSet<QString> &skippedFolders();

    // A base over the folder at `path`, or over the ZIP archive there unpacked into the folder
    // "files" of `destDir`, with a new id, named after the item, and its text files counted. None,
    // with the reason in the log, when the item is neither, or the archive cannot be unpacked; the
    // caller removes `destDir`. The work runs off the calling thread.
    static QCoro::Task<std::optional<KnowledgeBase>> ingest(QString path, QString destDir);
    // The same, on the calling thread.
    static std::optional<KnowledgeBase> ingestNow(const QString &path, const QString &destDir);
    // Unpacks the archive into `target`, which must exist. Entries that would land outside it
    // (absolute paths, "..") and links are left out. The reason when it cannot be unpacked.
    static std::optional<QString> unzip(const QString &archive, const QString &target);
    // The text files below `root` of 1 to 499,999 bytes, walked as the index walks.
    static int countFiles(const QString &root);
    // The vault folders Obsidian lists (its own, Flatpak and Snap installs), last opened first,
    // those that still exist.
    static QStringList obsidianVaults();
};
