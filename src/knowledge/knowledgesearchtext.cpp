/*
 * Answers a knowledge search as text for the model. kbSearch asks the index when it is open and
 * has formatSearchHits lay out the ranked hits; otherwise grepKnowledgeBase walks the first base
 * and looks for the query in each file it may read. The two ways differ in what they find: the
 * first scores passages by coverage, the second needs the whole query within one line.
 */
#include "knowledgesearchtext.h"

#include "filenameparts.h"
#include "folderscan.h"
#include "knowledgeaccess.h"
#include "knowledgefiletext.h"
#include "knowledgepath.h"
#include "textlines.h"
#include "texttrim.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

constexpr int searchLimit = 8;
constexpr int searchPerFile = 2;
// Compared with the best hit's coverage; exactly 0.4 gives no hint.
constexpr double hintCoverage = 0.4;
constexpr qsizetype grepMatches = 20;

QString quoted(const QString &query)
{
    return QLatin1Char('"') + query + QLatin1Char('"');
}

}  // namespace

QString formatSearchHits(const QList<SearchIndex::Hit> &hits, const QString &query, bool showSourceNames)
{
    if (hits.isEmpty()) {
        return QStringLiteral("No results for ") + quoted(query)
            + QStringLiteral(". Try other words or synonyms (in German and English), or kb_list to browse.");
    }
    QStringList lines{QString::number(hits.size()) + QStringLiteral(" passages for ") + quoted(query)
                      + QStringLiteral(", best first. Cite facts as path:line.")};
    // The maximum over all hits, as the order of the hits need not follow their coverage.
    double bestCoverage = 0;
    for (const SearchIndex::Hit &hit : hits) {
        bestCoverage = std::max(bestCoverage, hit.coverage);
        lines.append(QString());
        QString hitLine = showSourceNames ? hit.source.name + QLatin1Char('/') : QString();
        hitLine += hit.path + QLatin1Char(':') + QString::number(hit.line) + QStringLiteral(": ") + hit.text;
        // For a PDF, `line` holds the page number, so a hit on page 3 reads "name.pdf:3: text
        // (page 3)".
        if (hit.isPDF)
            hitLine += QStringLiteral("  (page ") + QString::number(hit.line) + QLatin1Char(')');
        lines.append(hitLine);
        if (!hit.isPDF && !hit.heading.isEmpty())
            lines.append(QStringLiteral("    section: ") + hit.heading);
        for (const SearchIndex::ContextLine &context : hit.context) {
            // Context in a PDF is shown without numbers, as its lines have none of their own to
            // cite; the hit's own text is dropped there so that it does not appear twice.
            if (!hit.isPDF)
                lines.append(QStringLiteral("    ") + QString::number(context.line) + QStringLiteral(": ")
                             + context.text);
            else if (context.text != hit.text)
                lines.append(QStringLiteral("    ") + context.text);
        }
    }
    if (bestCoverage < hintCoverage) {
        lines.append(QString());
        lines.append(QStringLiteral("These passages match only some of your words. If none answers the question, "
                                    "search again with other words, in German and English."));
    }
    return lines.join(QLatin1Char('\n'));
}

QString grepKnowledgeBase(const QString &root, const QString &query, const std::optional<QString> &pathFilter)
{
    const QString folder = KnowledgePath::localRoot(root);
    if (!QFileInfo(folder).isDir() || !QFileInfo(folder).isReadable())
        return QStringLiteral("Error: could not enumerate knowledge base");
    const QString filter = pathFilter ? pathFilter->toLower() : QString();
    // Without its dots, ".md" can be compared with an extension, while the filter as given is
    // looked for in the file name.
    const QString filterExtension = TextTrim::trimmedOf(filter, u".");
    const QString needle = query.toLower();

    QStringList paths = FolderScan::scan(folder).keys();
    // Sorted so that the limit cuts at the same place each time for an unchanged base.
    std::sort(paths.begin(), paths.end());
    QStringList matches;
    for (const QString &path : std::as_const(paths)) {
        if (matches.size() >= grepMatches)
            break;
        const QString extension = FileNameParts::extension(path);
        if (extension == QLatin1String("pdf"))
            continue;  // no text to read without the PDF reader
        // Only the last path component is tested, so a folder's name does not bring in the files
        // below it.
        if (!filter.isEmpty() && !path.section(QLatin1Char('/'), -1).toLower().contains(filter)
            && extension != filterExtension)
            continue;
        // Asked before the read, so a file the model may not see is not even opened.
        if (!KnowledgeAccess::mayReachModel(folder, path))
            continue;
        // A file that is not valid UTF-8 is left out, and of a long one only the part within the
        // read limit is searched.
        const std::optional<KnowledgeFileText::Text> text
            = KnowledgeFileText::read(folder + QLatin1Char('/') + path, KnowledgeFileText::Decoding::Utf8Only);
        if (!text)
            continue;
        const QList<QStringView> lines = TextLines::split(text->text);
        // The limit is tested here too, so that one file with many matches cannot exceed it; the
        // test in the outer loop then ends the walk.
        for (qsizetype i = 0; i < lines.size() && matches.size() < grepMatches; ++i) {
            if (lines[i].toString().toLower().contains(needle)) {
                // Line numbers start at 1, so index 0 is shown as ":1: ".
                matches.append(path + QLatin1Char(':') + QString::number(i + 1) + QStringLiteral(": ")
                               + TextTrim::trimmedOf(lines[i], u" \t"));
            }
        }
    }
    if (matches.isEmpty())
        return QStringLiteral("No results found for '") + query + QLatin1Char('\'');
    return QStringLiteral("Search results for '") + query + QStringLiteral("' (") + QString::number(matches.size())
        + QStringLiteral(" matches):\n") + matches.join(QLatin1Char('\n'));
}

QString kbSearch(const SearchIndex &index, const QString &query, const std::optional<QString> &filePattern,
                 const QList<SearchIndex::Source> &sources)
{
    if (sources.isEmpty())
        return QStringLiteral("Error: no knowledge base");
    if (!index.isOpen())
        return grepKnowledgeBase(sources.first().root, query, filePattern);
    const QList<SearchIndex::Hit> hits = index.search(query, sources, searchLimit, searchPerFile, filePattern);
    // With a single source its name would add nothing, so paths carry it only when there are
    // several.
    return formatSearchHits(hits, query, sources.size() != 1);
}
