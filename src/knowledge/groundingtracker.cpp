/*
 * Collects which files and lines the knowledge tools showed during one question, then judges an
 * answer's citations and quotes against that. Tool output enters as plain text: fixed patterns
 * pull paths and line numbers out of it, and both the search and the read route end in markSeen,
 * which resolves the path through the index and merges the result into `seen`. Checking works from
 * that map and reads the seen files again from disk to look for quotes, so all tool calls must be
 * recorded before the answer is verified.
 */
#include "groundingtracker.h"

#include "filechunker.h"
#include "filenameparts.h"
#include "graphemes.h"
#include "knowledgefiletext.h"
#include "knowledgepath.h"
#include "pdfdocumenttext.h"
#include "textfolding.h"
#include "texttrim.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <limits>

namespace {

constexpr qint64 lineTolerance = 2;
// Counted in graphemes after normalizing; a shorter piece would match almost anywhere and proves
// nothing.
constexpr qsizetype shortestQuoteFragment = 10;

// A kb_search hit or a plain-search match: the path, its line, then the text.
const QRegularExpression &hitLineRegex()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\S.*?):(\d+): )"));
    return pattern;
}

// The end of a read window's header: the lines it shows of how many, or that it shows them all.
const QRegularExpression &windowHeaderRegex()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\((?:lines \d+-\d+ of (the first )?(\d+);[^()]*|(\d+) (?:lines|pages))\)$)"));
    return pattern;
}

// A context line below a kb_search hit: exactly four spaces, the number, a colon and a space. It
// is matched against one line at a time, so it needs no multiline option.
const QRegularExpression &contextLineRegex()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^    (\d+): )"));
    return pattern;
}

// A line of a read window, "12| text"; run over the whole output, so "^" has to match at each line
// start.
const QRegularExpression &numberedLineRegex()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d+)\| )"), QRegularExpression::MultilineOption);
    return pattern;
}

// The line that opens a PDF page in a read window. Page numbers are kept in the same set as line
// numbers, so a citation "report.pdf:3" is checked against page 3.
const QRegularExpression &pageMarkerRegex()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^--- page (\d+) ---$)"),
                                            QRegularExpression::MultilineOption);
    return pattern;
}

// A file path with one of the note extensions, and an optional ":line". "tsx" is tried before
// "ts", or "app.tsx" would be cited as "app.ts".
const QRegularExpression &citationRegex()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"re(([\p{L}\p{N}_\-./ &'+,()]*[\p{L}\p{N}_\-)]\.(?:md|markdown|txt|pdf|rst|csv|json|ya?ml|)re"
                       R"re(html?|swift|py|js|tsx|ts|sql))(?::(\d+))?)re"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A passage of 15 to 400 characters in quotation marks, or a Markdown block-quote line.
const QRegularExpression &quoteRegex()
{
    // Group 1 holds a passage in quotation marks, group 2 a block-quote line; only one of them is
    // set per match.
    static const QRegularExpression pattern(
        QStringLiteral(R"re([“„"»]([^“”„"«»\n]{15,400})[”“"«]|^>\s?(.{15,400})$)re"),
        QRegularExpression::MultilineOption);
    return pattern;
}

QString trimmedOfBlanks(const QString &text)
{
    return TextTrim::trimmedOf(text, u" \t");
}

// The words of a cited path, each without the brackets and quotes that open around it.
QStringList citedWords(const QString &path)
{
    QStringList words;
    for (const QString &word : path.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words.append(TextTrim::trimmedOf(word, u"([{<\"'"));
    return words;
}

// What an unmatched citation is shown as: from its first word with a "/" on, else its last word.
QString cleanedCitedPath(const QString &path)
{
    const QStringList words = citedWords(path);
    if (words.isEmpty())
        return path;
    // "see notes/my plan.md" becomes "notes/my plan.md", while "see plan.md" has no slash and
    // becomes "plan.md".
    const auto withSlash
        = std::find_if(words.begin(), words.end(), [](const QString &word) { return word.contains(QLatin1Char('/')); });
    if (withSlash == words.end())
        return words.last();
    return QStringList(withSlash, words.end()).join(QLatin1Char(' '));
}

// None when the digits do not fit 64 bits, as the patterns put no limit on their count.
std::optional<qint64> number(const QString &digits)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// The key of `seen`. The source id keeps files with the same path in two bases apart; adding and
// looking up must both build the key here.
QString seenKey(const QString &sourceId, const QString &path)
{
    return sourceId + QLatin1Char('/') + path;
}

// The quoted passage split where it leaves something out.
QStringList quoteFragments(const QString &quote)
{
    // "The budget … was approved" gives "The budget " and " was approved", which are then looked
    // up separately.
    QStringList fragments;
    for (const QString &part : quote.split(QChar(u'\u2026')))
        fragments.append(part.split(QStringLiteral("...")));
    return fragments;
}

}  // namespace

bool GroundingTracker::Seen::covers(std::optional<qint64> line) const
{
    if (!line)
        return true;
    if (lines.empty())
        return read;
    if (lines.count(*line))
        return true;
    const bool held = std::any_of(heldBack.cbegin(), heldBack.cend(), [&](const LineRange &range) {
        return *line >= range.first && *line <= range.second;
    });
    if (held)
        return false;
    const auto shown = lines.lower_bound(std::max<qint64>(1, *line - lineTolerance));
    return shown != lines.end() && *shown <= *line + lineTolerance;
}

GroundingTracker::GroundingTracker(QList<SearchIndex::Source> sources, const SearchIndex &index)
    : sources(std::move(sources)), index(&index)
{}

void GroundingTracker::markSeen(const QString &path, const QList<qint64> &lines, bool read,
                                const QList<LineRange> &heldBack)
{
    // Resolving first lets different spellings of one file share an entry.
    const std::optional<SearchIndex::ResolvedFile> file = index->resolveFile(path, sources);
    if (!file)
        return;
    const QString key = seenKey(file->source.id, file->path);
    auto entry = seen.find(key);
    if (entry == seen.end())
        entry = seen.insert(key, Seen{file->source, file->path, {}, false, {}});
    for (const qint64 line : lines) {
        // Drops the 0 that stands for a number that could not be parsed.
        if (line > 0)
            entry->lines.insert(line);
    }
    // Once read, a file stays read; a later search hit passes false and must not undo it.
    entry->read = entry->read || read;
    for (const LineRange &range : heldBack) {
        if (range.first <= range.second)
            entry->heldBack.append(range);
    }
}

void GroundingTracker::record(const QString &tool, const QString &inputJSON, const QString &output)
{
    const bool search = tool == QLatin1String("kb_search");
    const bool read = tool == QLatin1String("kb_read_file");
    if (!search && !read)
        return;
    lookedUp = true;

    if (search) {
        // Set before the output is looked at, so a search without hits still counts as a search.
        searched = true;
        recordSearch(output);
        return;
    }

    // A failed read showed nothing, so the file must not be marked read.
    if (output.startsWith(QLatin1String("Error:")))
        return;
    const QJsonDocument input = QJsonDocument::fromJson(inputJSON.toUtf8());
    const QJsonValue path = input.object().value(QStringLiteral("path"));
    if (!input.isObject() || !path.isString())
        return;
    QList<qint64> lines;
    for (const QRegularExpression *pattern : {&numberedLineRegex(), &pageMarkerRegex()}) {
        QRegularExpressionMatchIterator matches = pattern->globalMatch(output);
        while (matches.hasNext()) {
            if (const std::optional<qint64> value = number(matches.next().captured(1)))
                lines.append(*value);
        }
    }
    // The header says how many lines (or pages) there are; those the window did not show were
    // held back, all of them past the read limit when it cut the file.
    QList<LineRange> heldBack;
    const QRegularExpressionMatch header = windowHeaderRegex().match(output.section(QLatin1Char('\n'), 0, 0));
    // The smallest and largest line are dereferenced below, which needs at least one line.
    if (header.hasMatch() && !lines.isEmpty()) {
        const bool cut = header.hasCaptured(1);
        const qint64 total = number(header.hasCaptured(2) ? header.captured(2) : header.captured(3)).value_or(0);
        const auto [first, last] = std::minmax_element(lines.cbegin(), lines.cend());
        heldBack.append({1, *first - 1});
        heldBack.append({*last + 1, cut ? std::numeric_limits<qint64>::max() : total});
    }
    markSeen(path.toString(), lines, true, heldBack);
}

void GroundingTracker::recordSearch(const QString &output)
{
    // The plain search lists its matches after one header line; kb_search puts each hit after an
    // empty line, with its section and numbered context indented below it.
    QStringList lines = output.split(QLatin1Char('\n'));
    const bool fallback = output.startsWith(QLatin1String("Search results for '"));
    if (fallback) {
        // The count in the header tells how many of the last lines are matches, so a query
        // that held a line break cannot pass for one.
        static const QRegularExpression count(QStringLiteral(R"(\((\d+) matches\):$)"),
                                              QRegularExpression::MultilineOption);
        const QRegularExpressionMatch header = count.match(output);
        const qint64 matches = header.hasMatch() ? number(header.captured(1)).value_or(0) : 0;
        // With 2 matches in 5 lines this keeps the last 2. Without a readable count it keeps none.
        lines = lines.mid(std::max<qsizetype>(0, lines.size() - matches));
    } else {
        const qsizetype start = output.indexOf(QLatin1String(", best first. Cite facts as path:line.\n"));
        if (start < 0)
            return;  // no hits
        // The slice starts inside the header line, so its first piece is the rest of that header
        // and is dropped.
        lines = output.sliced(start).split(QLatin1Char('\n')).mid(1);
    }

    std::optional<QString> currentPath;
    QList<qint64> currentLines;
    // Hands the collected hit to markSeen. It runs when the next hit begins and once more after
    // the loop, or the last hit would be lost.
    const auto finish = [&] {
        if (currentPath)
            markSeen(*currentPath, currentLines, false);
        currentPath.reset();
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // In kb_search output only a line after an empty one can open a hit, so indented or quoted
        // text of the form "name:3: " is not taken for one.
        const bool hitPlace = fallback || (i > 0 && lines[i - 1].isEmpty());
        if (hitPlace) {
            if (const QRegularExpressionMatch hit = hitLineRegex().match(line); hit.hasMatch()) {
                finish();
                currentPath = hit.captured(1);
                currentLines = {number(hit.captured(2)).value_or(0)};
                continue;
            }
        }
        if (const QRegularExpressionMatch context = contextLineRegex().match(line); context.hasMatch() && currentPath) {
            if (const std::optional<qint64> value = number(context.captured(1)))
                currentLines.append(*value);
        }
    }
    finish();
}

std::optional<SearchIndex::ResolvedFile> GroundingTracker::resolveCitedPath(const QString &path) const
{
    // A seen file whose path ends the citation after a separator: "Notes/plan.md", "see plan.md"
    // and "(plan.md" all name a seen "plan.md". The longest such path wins.
    const QString folded = TextFolding::fold(path);
    const Seen *best = nullptr;
    qsizetype bestLength = -1;
    for (const Seen &entry : seen) {
        const QString candidate = TextFolding::fold(entry.path);
        if (!folded.endsWith(candidate))
            continue;
        // The index of the character before the candidate, or -1 when the citation is the path
        // itself. For "see plan.md" it is 3, a space, and the file matches; for "myplan.md" it is
        // 1, a "y", and it does not.
        const qsizetype before = folded.size() - candidate.size() - 1;
        if (before >= 0 && !QStringLiteral(" /([").contains(folded[before]))
            continue;
        const qsizetype length = Graphemes::count(entry.path);
        // On equal length the earlier entry in key order stays.
        if (length > bestLength) {
            best = &entry;
            bestLength = length;
        }
    }
    if (best)
        return SearchIndex::ResolvedFile{best->source, best->path};
    // "see the notes/plan.md" is asked for whole, then without "see", then without "the".
    QStringList words = citedWords(path);
    while (!words.isEmpty()) {
        if (const auto file = index->resolveFile(words.join(QLatin1Char(' ')), sources))
            return file;
        words.removeFirst();
    }
    return std::nullopt;
}

QString GroundingTracker::seenText(const Seen &file) const
{
    const std::optional<QString> location
        = KnowledgePath::existingInside(KnowledgePath::localRoot(file.source.root), file.path);
    // A file that cannot be located adds no text, so a quote found only there is reported as
    // unverified.
    if (!location)
        return {};
    if (FileNameParts::extension(file.path) != QLatin1String("pdf")) {
        const std::optional<KnowledgeFileText::Text> text = KnowledgeFileText::read(*location);
        return text ? text->text : QString();
    }
    if (QFileInfo(*location).size() > FileChunker::maxPdfFileBytes)
        return {};
    QStringList pages;
    PdfDocumentText::readPages(*location, [&pages](int pageCount, const PdfDocumentText::PageText &text) {
        qsizetype characters = 0;
        // The limit is tested before each page, so the page that crosses it is still taken whole.
        // The count is in UTF-16 units.
        for (int i = 0; i < pageCount && characters < KnowledgeFileText::readLimitBytes; ++i) {
            pages.append(text(i));
            characters += pages.last().size();
        }
    });
    return pages.join(QLatin1Char('\n'));
}

Grounding GroundingTracker::verify(const QString &answer, const QString &question) const
{
    Grounding grounding;
    // Holds path and line, with 0 for no line: "plan.md:3" and "plan.md:9" are two citations, a
    // repeated "plan.md:3" is one.
    QSet<QString> taken;
    QRegularExpressionMatchIterator citations = citationRegex().globalMatch(answer);
    while (citations.hasNext()) {
        const QRegularExpressionMatch match = citations.next();
        const QString path = trimmedOfBlanks(match.captured(1));
        const std::optional<qint64> line = match.hasCaptured(2) ? number(match.captured(2)) : std::nullopt;
        const qsizetype start = match.capturedStart();
        // Neither ":" nor "@" can be part of a matched path, so the match in an address begins
        // right after one of them. At the start of the answer this is a null character, which
        // equals neither.
        const QChar before = start > 0 ? answer[start - 1] : QChar();
        // Web addresses and e-mail addresses are no citations of notes.
        if (path.startsWith(QLatin1String("//")) || path.contains(QLatin1String("www.")) || before == QLatin1Char(':')
            || before == QLatin1Char('@'))
            continue;

        if (const std::optional<SearchIndex::ResolvedFile> file = resolveCitedPath(path)) {
            const QString key
                = seenKey(file->source.id, file->path) + QLatin1Char(':') + QString::number(line.value_or(0));
            if (taken.contains(key))
                continue;
            taken.insert(key);
            const auto entry = seen.constFind(seenKey(file->source.id, file->path));
            // A file the index knows but no tool showed is still listed, as unverified.
            const bool verified = entry != seen.cend() && entry->covers(line);
            grounding.citations.append(Citation{file->source.id, file->path, line, verified});
            continue;
        }
        // A file no base knows: only worth naming once the notes were consulted at all.
        if (!searched && seen.isEmpty())
            continue;
        const QString cleaned = cleanedCitedPath(path);
        // Unknown files are listed once by name, whatever line they are cited with.
        const bool named = std::any_of(grounding.citations.cbegin(), grounding.citations.cend(),
                                       [&cleaned](const Citation &citation) { return citation.path == cleaned; });
        if (!named)
            grounding.citations.append(Citation{QString(), cleaned, line, false});
    }

    // An answer that cites nothing is given the files that were read, each at its lowest shown
    // line. Files met only as search hits are left out. This has to come before the final verdict,
    // which looks at these citations too.
    if (grounding.citations.isEmpty()) {
        for (const Seen &entry : seen) {
            if (!entry.read)
                continue;
            const std::optional<qint64> first
                = entry.lines.empty() ? std::nullopt : std::optional<qint64>(*entry.lines.begin());
            grounding.citations.append(Citation{entry.source.id, entry.path, first, true});
        }
    }

    if (!seen.isEmpty()) {
        // The question is part of the reference, so quoting the user's own words is not reported.
        QStringList parts{question};
        for (const Seen &entry : seen)
            parts.append(seenText(entry));
        // Both sides must go through the same normalization, or the plain substring test below
        // would miss equal passages.
        const QString reference = normalizedForQuotes(parts.join(QLatin1Char('\n')));
        QRegularExpressionMatchIterator quotes = quoteRegex().globalMatch(answer);
        while (quotes.hasNext()) {
            const QRegularExpressionMatch match = quotes.next();
            const QString quote = trimmedOfBlanks(match.hasCaptured(1) ? match.captured(1) : match.captured(2));
            QStringList fragments;
            for (const QString &fragment : quoteFragments(quote)) {
                const QString normalized = normalizedForQuotes(fragment);
                if (Graphemes::count(normalized) >= shortestQuoteFragment)
                    fragments.append(normalized);
            }
            // A quote with no piece long enough is not judged at all.
            if (fragments.isEmpty())
                continue;
            // Every piece must occur, but in any order and possibly in different files.
            const bool found = std::all_of(fragments.cbegin(), fragments.cend(), [&reference](const QString &fragment) {
                return reference.contains(fragment);
            });
            if (!found)
                grounding.unverifiedQuotes.append(quote);
        }
    }

    const bool anyVerified = std::any_of(grounding.citations.cbegin(), grounding.citations.cend(),
                                         [](const Citation &citation) { return citation.verified; });
    const bool anyRead = std::any_of(seen.cbegin(), seen.cend(), [](const Seen &entry) { return entry.read; });
    grounding.notFound = searched && !anyVerified && !anyRead;
    return grounding;
}

QString GroundingTracker::normalizedForQuotes(const QString &text)
{
    // "**Plan** – “done”" becomes "Plan - "done"" here, before folding. Underscores go too, so
    // "max_size" turns into "maxsize", which still compares equal because the reference loses them
    // as well.
    QString marks;
    marks.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'*':
        case u'_':
        case u'`':
        case u'~':
            break;
        case u'\u2018':
        case u'\u2019':
        case u'\u00B4':
            marks.append(QLatin1Char('\''));
            break;
        case u'\u201C':
        case u'\u201D':
        case u'\u201E':
        case u'\u00AB':
        case u'\u00BB':
            marks.append(QLatin1Char('"'));
            break;
        case u'\u2013':
        case u'\u2014':
            marks.append(QLatin1Char('-'));
            break;
        default:
            marks.append(c);
        }
    }
    // Collapsing white space turns line and page breaks into single spaces, so a quote still
    // matches a passage that wraps in the file.
    return TextFolding::fold(marks).simplified();
}
