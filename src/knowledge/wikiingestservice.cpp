/*
 * Keeps a base's wiki as Markdown files on disk and its index file in step with them. A page write
 * derives the file name from the title, writes the file and then makes the index by reading the
 * whole folder again, so the index follows what is on disk and not just the page at hand. Page
 * writes and the removal of a wiki share one lock; listing pages and reading the index take none.
 */
#include "wikiingestservice.h"

#include "apppaths.h"
#include "graphemes.h"
#include "jsonobjectreader.h"
#include "pathorder.h"
#include "textfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <algorithm>

namespace {

const QString indexFileName = QStringLiteral("index.md");
constexpr qsizetype summaryCharacters = 100;

// Page writes of a build and an update may meet; one at a time keeps every index complete.
QMutex &writeLock()
{
    // One lock for the whole process, so writes to different bases also wait for each other. It is
    // not recursive: writePage holds it while regenerateIndex runs, which therefore must not take
    // it.
    static QMutex lock;
    return lock;
}

// Takes the first line that is neither empty nor starts with "#", so a page of headings alone has
// an empty summary. A line of 100 characters stays whole; one of 130 becomes its first 100 and an
// ellipsis.
QString summaryOf(const QString &content)
{
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (Graphemes::count(line) > summaryCharacters)
            return Graphemes::left(line, summaryCharacters) + QStringLiteral("\u2026");
        return line;
    }
    return QString();
}

}  // namespace

QString WikiIngestService::defaultKnowledgeDirectory()
{
    return AppPaths::root() + QStringLiteral("/knowledge");
}

QString WikiIngestService::wikiFolder(const QUuid &id, const QString &knowledgeDirectory)
{
    return knowledgeDirectory + QLatin1Char('/') + JsonObjectReader::uuidText(id) + QStringLiteral("/wiki");
}

QString WikiIngestService::indexURL(const QUuid &id, const QString &knowledgeDirectory)
{
    return wikiFolder(id, knowledgeDirectory) + QLatin1Char('/') + indexFileName;
}

QString WikiIngestService::slug(const QString &title)
{
    QString slug;
    bool underscore = false;
    // Goes by code points, so a letter stored as two surrogates stays whole. "C++ & Qt" gives "c",
    // one "_" for the run "++ & ", then "qt": "c_qt".
    for (const uint code : title.toLower().toUcs4()) {
        const char32_t scalar = code;
        const QChar::Category category = QChar::category(scalar);
        // Marks are kept because scripts such as Devanagari write vowels with them; a word would
        // otherwise break at each one.
        const bool kept = QChar::isLetterOrNumber(scalar) || category == QChar::Mark_NonSpacing
            || category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing;
        if (kept) {
            slug.append(QString::fromUcs4(&scalar, 1));
            underscore = false;
        } else if (!underscore) {
            slug.append(QLatin1Char('_'));
            underscore = true;
        }
    }
    // "(Draft)" is "_draft_" at this point. A title with no kept character, such as "!!!", ends up
    // empty.
    while (slug.startsWith(QLatin1Char('_')))
        slug.remove(0, 1);
    while (slug.endsWith(QLatin1Char('_')))
        slug.chop(1);
    return slug;
}

QString WikiIngestService::pageStem(const QString &title)
{
    const QString stem = slug(title);
    return stem == QLatin1String("index") ? QStringLiteral("index_page") : stem;
}

std::optional<QString> WikiIngestService::writePage(const QString &title, const QString &content, const QUuid &id,
                                                    const QString &knowledgeDirectory)
{
    const QString folder = wikiFolder(id, knowledgeDirectory);
    // Held until the return, so that no other page write comes between this page and the index
    // made after it.
    QMutexLocker lock(&writeLock());
    if (!AppPaths::ensureFolder(folder))
        return QStringLiteral("Could not create the wiki folder %1").arg(folder);
    // Only "# " counts as the title's heading: content opening with "## " still gets the title put
    // above it.
    const QString text = content.startsWith(QLatin1String("# "))
        ? content
        : QStringLiteral("# ") + title + QStringLiteral("\n\n") + content;
    if (const std::optional<QString> failure
        = TextFiles::writeAtomically(folder + QLatin1Char('/') + pageStem(title) + QStringLiteral(".md"), text))
        return failure;
    regenerateIndex(id, knowledgeDirectory);
    return std::nullopt;
}

QList<WikiIngestService::Page> WikiIngestService::listPages(const QUuid &id, const QString &knowledgeDirectory)
{
    const QString folder = wikiFolder(id, knowledgeDirectory);
    // Hidden files are listed too: a title with an empty slug is stored as ".md", which Unix
    // treats as hidden.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    names.removeIf([](const QString &name) { return !name.endsWith(QLatin1String(".md")) || name == indexFileName; });
    std::sort(names.begin(), names.end(), PathOrder::beforeByCodePoint);
    QList<Page> pages;
    for (const QString &name : std::as_const(names)) {
        const std::optional<QString> text = TextFiles::readUtf8(folder + QLatin1Char('/') + name);
        if (!text)
            continue;
        // Without a heading, "data_models.md" gives the title "data_models".
        QString title = name.chopped(3);
        for (const QString &line : text->split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("# "))) {
                title = line.sliced(2);
                break;
            }
        }
        pages.append(Page{title, *text});
    }
    return pages;
}

QString WikiIngestService::indexText(const QList<Page> &pages)
{
    QStringList lines{QStringLiteral("# Wiki Index"), QString()};
    for (const Page &page : pages)
        lines.append(QStringLiteral("- **") + page.title + QStringLiteral("**: ") + summaryOf(page.content));
    if (pages.isEmpty())
        return lines.first() + QLatin1Char('\n');
    return lines.join(QLatin1Char('\n'));
}

void WikiIngestService::regenerateIndex(const QUuid &id, const QString &knowledgeDirectory)
{
    // A failed write leaves the older index; the next page write repairs it.
    TextFiles::writeAtomically(indexURL(id, knowledgeDirectory), indexText(listPages(id, knowledgeDirectory)));
}

std::optional<QString> WikiIngestService::readIndex(const QUuid &id, const QString &knowledgeDirectory)
{
    const std::optional<QString> text = TextFiles::readUtf8(indexURL(id, knowledgeDirectory));
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> WikiIngestService::removeWiki(const QUuid &id, const QString &knowledgeDirectory)
{
    const QString folder = wikiFolder(id, knowledgeDirectory);
    // exists() follows a link and is false when its target is gone, so the link itself is asked
    // about as well.
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    QMutexLocker lock(&writeLock());
    // A link or a plain file is removed as such; only a real folder is emptied recursively, so the
    // files a link points to stay.
    if (info.isSymLink() || !info.isDir() ? !QFile::remove(folder) : !QDir(folder).removeRecursively())
        return QStringLiteral("Could not remove the wiki folder %1").arg(folder);
    return std::nullopt;
}
