// The prompt's section for the active base: the wiki, or the overview file and the small files
// quoted whole, with the repository's state and the tree of the base's files. Built off the GUI
// thread from copies; nothing here touches the store's state.

#include "knowledgestore.h"

#include "filenameparts.h"
#include "folderscan.h"
#include "graphemes.h"
#include "knowledgeaccess.h"
#include "knowledgeingestor.h"
#include "knowledgepath.h"
#include "pathorder.h"
#include "textfiles.h"
#include "textlines.h"
#include "wikiingestservice.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// Starts with a line break, so the marker stands on a line of its own below the cut text. It is 14
// characters long, and inlinedFiles chops exactly its size off a cut text before counting lines,
// so the marker's line is not taken for one of the file's.
const QString truncatedMarker = QStringLiteral("\n\u2026 (truncated)");
const QString separator = QStringLiteral("\n\n");

// The root's own line counts towards this limit, so at most 119 entries follow it.
constexpr int treeLines = 120;
constexpr qsizetype wikiCharacters = 24'000;
constexpr qsizetype overviewCharacters = 4'096;
constexpr qsizetype inlinedCharacters = 12'000;
// Bytes, not characters. As a file's characters never outnumber its bytes, the first file quoted
// always fits whole into the 12,000 characters of the section.
constexpr qint64 maxInlinedBytes = 7'999;

// The order is the precedence: projectOverview stops at the first of these that yields text.
const QStringList overviewNames{QStringLiteral("CLAUDE.md"), QStringLiteral("README.md"), QStringLiteral("readme.md"),
                                QStringLiteral("README.txt")};
// Names that make a small file one of the first to be quoted whole.
const QStringList keyFileWords{QStringLiteral("readme"),   QStringLiteral("about"),    QStringLiteral("profile"),
                               QStringLiteral("overview"), QStringLiteral("claude"),   QStringLiteral("values"),
                               QStringLiteral("goals"),    QStringLiteral("identity"), QStringLiteral("me")};

// The text cut to `budget` characters with the marker; whole when it fits.
QString cutTo(const QString &text, qsizetype budget)
{
    // Budgets count user-perceived characters, not UTF-16 units, so a cut never splits an emoji or
    // an accented letter. The marker comes on top: 5,000 characters with a budget of 4,096 give
    // 4,096 plus 14.
    if (Graphemes::count(text) <= budget)
        return text;
    return Graphemes::left(text, budget) + truncatedMarker;
}

// Text files the index reads, but PDF.
bool isInlinable(const QString &name, qint64 size)
{
    const QString extension = FileNameParts::extension(name);
    // The size test runs on the scan's figures, before anything is read; a file of 0 bytes or of
    // 8,000 is already left out here.
    return extension != QLatin1String("pdf") && SearchIndex::indexedExtensions().contains(extension) && size >= 1
        && size <= maxInlinedBytes && KnowledgeAccess::allowsName(name, false);
}

QString wikiPages(const KnowledgeBase &base, const QString &knowledgeDirectory)
{
    QStringList sections;
    // One budget shared by the pages in the order they are listed; the heading above each page is
    // not charged to it.
    qsizetype budget = wikiCharacters;
    for (const WikiIngestService::Page &page : WikiIngestService::listPages(base.id, knowledgeDirectory)) {
        if (budget <= 0)
            break;
        const QString content = cutTo(page.content, budget);
        sections.append(QStringLiteral("### Wiki: ") + page.title + QLatin1Char('\n') + content);
        // The marker of a cut page is charged too, which is what ends the loop. After a page of
        // 20,000 characters 4,000 remain; a next page of 6,000 is cut to 4,000 plus 14, the budget
        // falls to -14 and no further page is added.
        budget -= Graphemes::count(content);
    }
    return sections.join(separator);
}

}  // namespace

// Works from its arguments and the disk alone, so the caller can run it on a worker with copies.
// The order of the pieces is the order the model reads them in.
KnowledgeStore::ContextBlock KnowledgeStore::contextBlock(const KnowledgeBase &base,
                                                          const std::optional<QString> &gitContext,
                                                          const QString &knowledgeDirectory)
{
    const QString opening = QStringLiteral("## Knowledge Base: \"") + base.name;
    const QString tools = QStringLiteral("Use `kb_read_file`, `kb_search`, and `kb_list` to ");
    const QString always
        = QStringLiteral("Always consult this knowledge base before answering domain-specific questions.");
    const QString repository = gitContext ? QStringLiteral("### Repository State\n") + *gitContext : QString();
    const QString tree = QStringLiteral("### File Structure\n") + fileTree(base, treeLines);

    QStringList pieces;
    ContextBlock block;
    // The presence of the index file alone chooses the wiki form. If it exists but cannot be read,
    // the block still takes this form, just without the index piece.
    if (QFileInfo::exists(WikiIngestService::indexURL(base.id, knowledgeDirectory))) {
        pieces.append(opening
                      + QStringLiteral("\" (Wiki Mode)\nThis knowledge base has a pre-synthesised wiki. Use it as your "
                                       "primary source. ")
                      + tools + QStringLiteral("access raw source files if you need deeper detail.\n") + always);
        if (const std::optional<QString> index = WikiIngestService::readIndex(base.id, knowledgeDirectory))
            pieces.append(QStringLiteral("### Wiki Index\n") + *index);
        if (const QString pages = wikiPages(base, knowledgeDirectory); !pages.isEmpty())
            pieces.append(pages);
        if (gitContext)
            pieces.append(repository);
        pieces.append(tree);
    } else {
        pieces.append(opening
                      + QStringLiteral("\"\nThe following files are part of this knowledge base and their content is "
                                       "included below. ")
                      + tools + QStringLiteral("access additional files not shown here.\n") + always);
        if (const std::optional<QString> overview = projectOverview(base))
            pieces.append(QStringLiteral("### Project Overview\n") + *overview);
        if (gitContext)
            pieces.append(repository);
        pieces.append(tree);
        // Only this form fills inlinedPaths and quotedUpTo; they stay empty for a base with a
        // wiki. Text shown as the project overview is not recorded in them by that piece.
        const ContextBlock files = inlinedFiles(base, inlinedCharacters);
        if (!files.text.isEmpty()) {
            pieces.append(QStringLiteral("### File Contents\n") + files.text);
            block.inlinedPaths = files.inlinedPaths;
            block.quotedUpTo = files.quotedUpTo;
        }
    }
    block.text = pieces.join(separator);
    return block;
}

QString KnowledgeStore::fileTree(const KnowledgeBase &base, int maxLines)
{
    QStringList lines{base.name + QLatin1Char('/')};
    // The canonical path is empty when the folder does not exist; the path as given then stands
    // in, so the link checks below still have a root to compare with.
    const QString root = QFileInfo(base.rootURL).canonicalFilePath();
    appendTree(base.rootURL, QString(), lines, maxLines, root.isEmpty() ? base.rootURL : root);
    // The marker is added beyond the limit, so a tree that reaches 120 lines ends as 121.
    if (lines.size() >= maxLines)
        lines.append(QStringLiteral("  \u2026 (truncated)"));
    return lines.join(QLatin1Char('\n'));
}

// Walks depth first and appends to the one shared list, so maxLines bounds the whole tree and not
// each folder. A large early folder can therefore use up the lines of later ones.
void KnowledgeStore::appendTree(const QString &folder, const QString &prefix, QStringList &lines, int maxLines,
                                const QString &canonicalRoot)
{
    if (lines.size() >= maxLines)
        return;
    // Without QDir::Hidden, hidden entries stay out of the tree. QDir's own sorting is off because
    // the order is set just below.
    QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort);
    std::sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return PathOrder::beforeByCodePoint(a.fileName(), b.fileName());
    });
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (lines.size() >= maxLines)
            return;
        const QFileInfo &entry = entries.at(i);
        const QString name = entry.fileName();
        const bool last = i == entries.size() - 1;
        const QString connector = last ? QStringLiteral("\u2514\u2500\u2500 ") : QStringLiteral("\u251c\u2500\u2500 ");
        // A link is shown only when it stays inside the base, and a linked folder is not entered.
        if (!KnowledgeAccess::listsEntry(canonicalRoot, entry))
            continue;
        if (entry.isDir()) {
            lines.append(prefix + connector + name + QLatin1Char('/'));
            // Not entering links also keeps a link to a parent folder from recursing without end.
            // Children are indented by four columns: blank below a last entry, with a vertical bar
            // below others so the line runs on to the next sibling.
            if (!entry.isSymLink())
                appendTree(entry.filePath(), prefix + (last ? QStringLiteral("    ") : QStringLiteral("\u2502   ")),
                           lines, maxLines, canonicalRoot);
        } else if (SearchIndex::indexedExtensions().contains(FileNameParts::extension(name))) {
            lines.append(prefix + connector + name);
        }
    }
}

std::optional<QString> KnowledgeStore::projectOverview(const KnowledgeBase &base)
{
    for (const QString &name : overviewNames) {
        const QString path = base.rootURL + QLatin1Char('/') + name;
        // Never through a link that leads out of the base or to a file of secrets.
        if (!KnowledgeAccess::mayReachModel(base.rootURL, name))
            continue;
        const std::optional<QString> text = TextFiles::readUtf8(path);
        // An empty or unreadable file does not end the search; the next name gets its turn.
        if (text && !text->isEmpty())
            return cutTo(*text, overviewCharacters);
    }
    return std::nullopt;
}

KnowledgeStore::ContextBlock KnowledgeStore::inlinedFiles(const KnowledgeBase &base, int maxCharacters)
{
    struct Candidate {
        QString path;  // relative to the root
        qint64 size = 0;
        int priority = 1;
    };
    QList<Candidate> candidates;
    // The scan's keys are paths below the root, which is the form the access check, the headings
    // and inlinedPaths use. A QHash has no fixed order, hence the sort that follows.
    const QHash<QString, SearchIndex::FileStamp> files = FolderScan::scan(base.rootURL, &isInlinable);
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        const QString name = QFileInfo(file.key()).fileName();
        const QString lower = name.toLower();
        // The word may stand anywhere in the lower-cased file name, so "Team-Goals.md" counts as a
        // key file; folder names are not looked at.
        const bool key = std::any_of(keyFileWords.cbegin(), keyFileWords.cend(),
                                     [&lower](const QString &word) { return lower.contains(word); });
        candidates.append(Candidate{file.key(), file.value().size, key ? 2 : 1});
    }
    // Equal priority and size go by path, so the same folder always gives the same prompt.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        // Priority outranks size: a readme of 6,000 bytes goes before a plain note of 200. Within
        // one priority smaller files lead, so that more of them fit.
        if (a.priority != b.priority)
            return a.priority > b.priority;
        if (a.size != b.size)
            return a.size < b.size;
        return PathOrder::beforeByCodePoint(a.path, b.path);
    });

    QStringList sections;
    ContextBlock result;
    qsizetype total = 0;
    for (const Candidate &candidate : std::as_const(candidates)) {
        if (total >= maxCharacters)
            break;
        // Checked before the file is opened, since the scan's filter saw only name and size and
        // not where the path leads.
        if (!KnowledgeAccess::mayReachModel(base.rootURL, candidate.path))
            continue;
        const std::optional<QString> text = TextFiles::readUtf8(base.rootURL + QLatin1Char('/') + candidate.path);
        if (!text || text->isEmpty())
            continue;
        // With 9,000 of 12,000 characters used, a file of 5,000 is cut to 3,000 plus the marker.
        // The total becomes 12,014 and the loop stops, so at most one file is cut, and it is the
        // last.
        const QString content = cutTo(*text, maxCharacters - total);
        sections.append(QStringLiteral("#### ") + candidate.path + QStringLiteral("\n```\n") + content
                        + QStringLiteral("\n```"));
        result.inlinedPaths.append(candidate.path);
        if (content.size() != text->size())
            result.quotedUpTo.insert(candidate.path, TextLines::split(content.chopped(truncatedMarker.size())).size());
        // Counts the quoted text only; headings and code fences come on top of maxCharacters.
        total += Graphemes::count(content);
    }
    result.text = sections.join(separator);
    return result;
}

// Unlike the static builders above, this and yourNotesSection read the store's members, so they
// belong on its own thread.
std::optional<QString> KnowledgeStore::noteLanguagesSection() const
{
    if (m_noteLanguages.size() < 2)
        return std::nullopt;
    QStringList names;
    // Any code but "de" is written as English, so another language needs a case of its own here.
    // The codes "en" and "de" give "English and German".
    for (const QString &code : m_noteLanguages)
        names.append(code == QLatin1String("de") ? QStringLiteral("German") : QStringLiteral("English"));
    return QStringLiteral("## Note languages\nThe user's notes are written in ") + names.join(QStringLiteral(" and "))
        + QStringLiteral(", whatever language the question is in. A search only finds the words a note actually "
                         "uses, so when a search does not find the answer, search once more with the keywords "
                         "translated into the other language.");
}

std::optional<QString> KnowledgeStore::yourNotesSection() const
{
    // Asks for the base and not just the id, so an active id whose base is gone still gets this
    // section.
    if (m_bases.isEmpty() || activeKB())
        return std::nullopt;
    QStringList lines;
    // Both values go into one arg call, so a base name that itself contains "%2" is left as it is.
    for (const KnowledgeBase &base : m_bases)
        lines.append(QStringLiteral("- %1 (%2 files)").arg(base.name, QString::number(base.fileCount)));
    return QStringLiteral("## Your notes\nThe user's knowledge bases, searchable with kb_search:\n")
        + lines.join(QLatin1Char('\n'));
}
