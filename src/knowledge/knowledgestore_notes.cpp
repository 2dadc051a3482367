// Notes saved into a base from the chat.

#include "knowledgestore.h"

#include "knowledgebasenotegenerator.h"
#include "knowledgepath.h"
#include "textfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// saveNote tries the plain name first, then "-2" up to "-49", so at most 49 names are probed
// before it gives up.
constexpr int lastCollisionSuffix = 49;

// The folder a path names once links are resolved as far as it exists; the rest kept as written.
QString resolvedPath(const QString &path)
{
    // Moves missing tail parts from existing to rest until something on disk is left. For
    // "/kb/a/b" with only "/kb" present, rest becomes "/a/b" and is put back behind the canonical
    // form of "/kb".
    QString existing = QDir::cleanPath(path);
    QString rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        // Nothing is left to cut but the root or a relative name, so the cleaned path is returned
        // with no link resolved.
        if (slash <= 0)
            return QDir::cleanPath(path);
        rest = existing.sliced(slash) + rest;
        existing.truncate(slash);
    }
    // canonicalFilePath() is empty when the entry is not there, for instance when it vanished
    // after the loop; the cleaned name then stands in.
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return (canonical.isEmpty() ? existing : canonical) + rest;
}

QString noteText(const QString &title, const QString &body, const std::optional<KnowledgeStore::FrontMatter> &matter)
{
    // Front matter that is present but empty counts as none, so such a note still gets the line
    // with its UTC time.
    if (!matter || matter->isEmpty()) {
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        return QStringLiteral("# ") + title + QStringLiteral("\n\n_Added from Velnora chat \u2014 ") + now
            + QStringLiteral("_\n\n") + body + QLatin1Char('\n');
    }
    QString text = QStringLiteral("---\n");
    for (const auto &[key, value] : *matter)
        text += key + QStringLiteral(": ") + value + QLatin1Char('\n');
    return text + QStringLiteral("---\n\n# ") + title + QStringLiteral("\n\n") + body + QLatin1Char('\n');
}

}  // namespace

QString KnowledgeStore::SaveNoteError::localizedDescription() const
{
    // writeFailed and folderFailed carry a text made where the failure happened; the other two
    // kinds are set with an empty message and get their wording here.
    switch (kind) {
    case Kind::writeFailed:
        return message;
    case Kind::noActiveKB:
        return QStringLiteral("No knowledge base to save into");
    case Kind::invalidPath:
        return QStringLiteral("The note's folder lies outside the knowledge base");
    case Kind::folderFailed:
        return message;
    }
    return message;
}

KnowledgeStore::SaveNoteResult KnowledgeStore::saveNote(const QString &title, const QString &slug, const QString &body,
                                                        const std::optional<QString> &subfolder,
                                                        const std::optional<FrontMatter> &frontMatter)
{
    const std::optional<KnowledgeBase> active = activeKB();
    // The base is looked up once and passed on by id, so both overloads share one set of checks.
    if (!active)
        return {std::nullopt, SaveNoteError{SaveNoteError::Kind::noActiveKB, {}}};
    return saveNote(active->id, title, slug, body, subfolder, frontMatter);
}

KnowledgeStore::SaveNoteResult KnowledgeStore::saveNote(const QUuid &baseId, const QString &title, const QString &slug,
                                                        const QString &body, const std::optional<QString> &subfolder,
                                                        const std::optional<FrontMatter> &frontMatter)
{
    const auto base = std::find_if(m_bases.cbegin(), m_bases.cend(),
                                   [&baseId](const KnowledgeBase &candidate) { return candidate.id == baseId; });
    // An id that is not in m_bases is reported with the same kind as having no active base.
    if (base == m_bases.cend())
        return {std::nullopt, SaveNoteError{SaveNoteError::Kind::noActiveKB, {}}};

    // The root is resolved first so that both sides of the isWithin checks are in the same form.
    // If the base itself were reached through a link, a resolved folder would otherwise seem to
    // lie outside it.
    const QString root = resolvedPath(base->rootURL);
    const QString folder = subfolder && !subfolder->isEmpty() ? root + QLatin1Char('/') + *subfolder : root;
    // By name and again through links: a folder may not lead out of the base either way.
    if (!KnowledgePath::isWithin(QDir::cleanPath(folder), root) || !KnowledgePath::isWithin(resolvedPath(folder), root))
        return {std::nullopt, SaveNoteError{SaveNoteError::Kind::invalidPath, {}}};
    // mkpath also succeeds for a folder that is already there, so only a real failure ends here.
    if (!QDir().mkpath(folder))
        return {std::nullopt,
                SaveNoteError{SaveNoteError::Kind::folderFailed,
                              QStringLiteral("Could not create the folder %1").arg(folder)}};
    // Before mkpath the missing part of the folder could only be compared as written. Now that it
    // exists it resolves in full, so the check is made again before the note is written.
    if (!KnowledgePath::isWithin(resolvedPath(folder), root))
        return {std::nullopt, SaveNoteError{SaveNoteError::Kind::invalidPath, {}}};

    const QString stem = KnowledgeBaseNoteGenerator::sanitizeSlug(slug);
    // The date depends on subfolder being given, not on its being non-empty: an empty one saves
    // into the root, yet with the prefix. The day is the UTC day, which can differ from the local
    // one.
    const QString prefix = subfolder
        ? QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('-')
        : QString();
    QString path = folder + QLatin1Char('/') + prefix + stem + QStringLiteral(".md");
    // exists() follows links and is false for one whose target is missing, so isSymLink() is asked
    // too; without it the name of such a link would count as free.
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n) {
        if (n > lastCollisionSuffix)
            return {std::nullopt,
                    SaveNoteError{SaveNoteError::Kind::writeFailed, QStringLiteral("too many name collisions")}};
        path
            = folder + QLatin1Char('/') + prefix + stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".md");
    }
    // A returned text means the write failed; nothing means the note is in place. Only then is the
    // context block rebuilt.
    if (const std::optional<QString> failure = TextFiles::writeAtomically(path, noteText(title, body, frontMatter)))
        return {std::nullopt, SaveNoteError{SaveNoteError::Kind::writeFailed, *failure}};
    rebuildContextBlock();
    return {path, std::nullopt};
}
