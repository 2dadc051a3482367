/*
 * Builds the plain-text listing a model gets when it browses the knowledge bases. kbList picks a
 * base by the leading name in the path and passes what is left to listKnowledgeFolder. That
 * function first settles where the path leads, then whether it may be shown, and only then reads
 * the folder. The answer is a string in each case, so failures are texts that start with "Error:".
 */
#include "knowledgefolderlist.h"

#include "filenameparts.h"
#include "knowledgeaccess.h"
#include "knowledgeingestor.h"
#include "knowledgepath.h"
#include "pathorder.h"
#include "texttrim.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

QString kbList(const std::optional<QString> &path, const QList<SearchIndex::Source> &sources)
{
    if (sources.isEmpty())
        return QStringLiteral("Error: no knowledge base");
    // A missing path, "" and "/" all end up empty here and count as no path.
    const QString trimmed = TextTrim::trimmedOf(path.value_or(QString()), u"/ ");
    if (sources.size() > 1 && trimmed.isEmpty()) {
        QStringList lines{QStringLiteral("Knowledge bases (list one with its name as path):")};
        for (const SearchIndex::Source &source : sources)
            lines.append(source.name + QLatin1Char('/'));
        return lines.join(QLatin1Char('\n'));
    }
    // The added "/" keeps names apart: with a base "Notes", "Notes/work" matches and "Notes-old"
    // does not. Where several names match, the earliest source wins.
    const auto named = std::find_if(sources.begin(), sources.end(), [&trimmed](const SearchIndex::Source &source) {
        return trimmed == source.name || trimmed.startsWith(source.name + QLatin1Char('/'));
    });
    const SearchIndex::Source &base = named != sources.end() ? *named : sources.first();
    // "Notes/work" leaves "/work", trimmed to "work"; "Notes" alone leaves nothing, which lists
    // the base's root. A path that names no base is kept whole and looked up in the first one.
    const QString rest = named != sources.end() ? TextTrim::trimmedOf(trimmed.sliced(base.name.size()), u"/") : trimmed;
    return listKnowledgeFolder(base.root, base.name, rest.isEmpty() ? std::nullopt : std::optional(rest));
}

QString listKnowledgeFolder(const QString &root, const QString &name, const std::optional<QString> &subpath)
{
    const QString folderRoot = KnowledgePath::localRoot(root);
    const QString sub
        = subpath && subpath->startsWith(QLatin1Char('/')) ? subpath->sliced(1) : subpath.value_or(QString());
    const QString shownName = subpath ? sub : QStringLiteral("/");
    QString folder = folderRoot;
    if (subpath) {
        // Checked as text first, so "../x" is refused whether or not anything exists there.
        const std::optional<QString> location = KnowledgePath::joined(folderRoot, sub);
        if (!location)
            return QStringLiteral("Error: path outside knowledge base");
        const KnowledgePath::Containment containment = KnowledgePath::contain(folderRoot, *location, &folder);
        if (containment == KnowledgePath::Containment::Outside)
            return QStringLiteral("Error: path outside knowledge base");
        // The unresolved location fails the isDir test below, so a missing folder is answered with
        // "could not list" and not as one outside the base.
        if (containment == KnowledgePath::Containment::Missing)
            folder = *location;
    }
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable() || (subpath && !KnowledgeAccess::mayReachModel(folderRoot, sub)))
        return QStringLiteral("Error: could not list '") + shownName + QLatin1Char('\'');

    QStringList entries;
    const QFileInfoList found = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : found) {
        if (!KnowledgeAccess::listsEntry(folderRoot, entry))
            continue;
        const QString entryName = entry.fileName();
        if (entry.isDir()) {
            entries.append(entryName + QLatin1Char('/'));
        } else if (SearchIndex::indexedExtensions().contains(FileNameParts::extension(entryName))) {
            entries.append(entryName);
        }
    }
    // By name: a folder's "/" does not take part.
    std::sort(entries.begin(), entries.end(), [](const QString &a, const QString &b) {
        // With the "/" left on, "notes.md" would come before "notes/", as "." precedes "/" in
        // code-point order; stripped, "notes" comes first.
        const auto bare
            = [](const QString &entry) { return entry.endsWith(QLatin1Char('/')) ? entry.chopped(1) : entry; };
        return PathOrder::beforeByCodePoint(bare(a), bare(b));
    });
    // Added after the sort so that the heading stays on top; an empty folder gives the heading
    // alone.
    entries.prepend(QStringLiteral("Contents of ") + (subpath ? sub : name) + QLatin1Char(':'));
    return entries.join(QLatin1Char('\n'));
}
