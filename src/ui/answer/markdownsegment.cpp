/*
 * Cuts an answer's text into plain stretches, block quotes and pipe tables. MarkdownSegment::parse
 * walks the lines and tries each as fenced code, then as the start of a table, then as a quote;
 * what is left is plain. Lines gather in one of two pending lists, and flush turns a list into a
 * segment when the kind changes, so the segments keep the order of the text. parseTable looks
 * ahead from a line and reports the last one it took, and parse goes on after that.
 */
#include "markdownsegment.h"

#include "fencedcode.h"

#include <QRegularExpression>

namespace {

// Spaces and tabs: the tab and every Unicode space separator, never a line break.
bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// A line without the "\r" of a CR LF line break.
QStringView lineContent(QStringView line)
{
    return line.endsWith(u'\r') ? line.chopped(1) : line;
}

QStringView trimSpacesAndTabs(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text[start]))
        ++start;
    while (end > start && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

bool isSeparatorCell(const QString &cell)
{
    static const QRegularExpression pattern(QStringLiteral("^:?-+:?$"));
    const QStringView trimmed = trimSpacesAndTabs(cell);
    return !trimmed.isEmpty() && pattern.match(trimmed.toString()).hasMatch();
}

// The position of the ">" of a quote line, or -1.
qsizetype quoteMarker(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    return i < line.size() && line[i] == u'>' ? i : -1;
}

}  // namespace

MarkdownSegment MarkdownSegment::plain(const QString &text)
{
    return {Kind::Plain, text, {}, {}};
}

MarkdownSegment MarkdownSegment::blockquote(const QString &text)
{
    return {Kind::Blockquote, text, {}, {}};
}

MarkdownSegment MarkdownSegment::table(const QStringList &headers, const QList<QStringList> &rows)
{
    return {Kind::Table, {}, headers, rows};
}

// Compares just the fields the kind uses: text is ignored for tables, and headers and rows for the
// other kinds.
bool operator==(const MarkdownSegment &a, const MarkdownSegment &b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == MarkdownSegment::Kind::Table)
        return a.headers == b.headers && a.rows == b.rows;
    return a.text == b.text;
}

QStringList MarkdownSegment::splitCells(QStringView line)
{
    QStringView trimmed = trimSpacesAndTabs(lineContent(line));
    // The outer pipes are optional: "| a | b |" and "a | b" both give the cells "a" and "b".
    if (trimmed.startsWith(u'|'))
        trimmed = trimmed.mid(1);
    if (trimmed.endsWith(u'|'))
        trimmed.chop(1);
    QStringList cells;
    QString cell;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        // The backslash is dropped and the next character kept as it is, so "a \| b | c" gives the
        // cells "a | b" and "c".
        if (c == u'\\') {
            if (i + 1 < trimmed.size())
                cell.append(trimmed[++i]);
        } else if (c == u'|') {
            // The trimmed view points into cell, so toString has to copy it before the clear.
            cells.append(trimSpacesAndTabs(cell).toString());
            cell.clear();
        } else {
            cell.append(c);
        }
    }
    cells.append(trimSpacesAndTabs(cell).toString());
    return cells;
}

bool MarkdownSegment::isTableLine(QStringView line)
{
    const QStringView trimmed = trimSpacesAndTabs(lineContent(line));
    if (!trimmed.contains(u'|'))
        return false;
    // One character other than these marks shows that the line has content. A line of marks alone
    // must split into two cells, so "|---|---|" passes and "|---|" does not.
    for (QChar c : trimmed) {
        if (c != u'|' && c != u'-' && c != u' ' && c != u':')
            return true;
    }
    return splitCells(trimmed).size() >= 2;
}

std::optional<MarkdownSegment::Table> MarkdownSegment::parseTable(const QStringList &lines, qsizetype index)
{
    if (index + 1 >= lines.size() || !isTableLine(lines[index]))
        return std::nullopt;
    const QStringList separators = splitCells(lines[index + 1]);
    for (const QString &cell : separators) {
        if (!isSeparatorCell(cell))
            return std::nullopt;
    }
    Table table;
    table.headers = splitCells(lines[index]);
    if (table.headers.size() != separators.size())
        return std::nullopt;
    table.lastLine = index + 1;
    for (qsizetype i = index + 2; i < lines.size() && isTableLine(lines[i]); ++i) {
        QStringList row = splitCells(lines[i]);
        // Rows are fitted to the header: with three headers, a row of two cells gains an empty one
        // and a row of five loses two.
        while (row.size() < table.headers.size())
            row.append(QString());
        row.resize(table.headers.size());
        table.rows.append(row);
        table.lastLine = i;
    }
    return table;
}

void MarkdownSegment::flush(QStringList &pending, QList<MarkdownSegment> &segments, bool blockquote)
{
    if (pending.isEmpty())
        return;
    const QString joined = pending.join(QLatin1Char('\n'));
    // A blank stretch, such as the empty lines between two tables, makes no segment, but blank
    // lines within kept text stay.
    if (!joined.trimmed().isEmpty())
        segments.append(blockquote ? MarkdownSegment::blockquote(joined) : MarkdownSegment::plain(joined));
    pending.clear();
}

QList<MarkdownSegment> MarkdownSegment::parse(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QList<MarkdownSegment> segments;
    QStringList plainLines;
    QStringList quoteLines;
    bool quoting = false;
    FencedCode fence;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // Code is shown as code: no table or quote is taken from inside a fence.
        if (fence.feed(line)) {
            if (quoting) {
                flush(quoteLines, segments, true);
                quoting = false;
            }
            plainLines.append(line);
            continue;
        }
        if (const std::optional<Table> table = parseTable(lines, i)) {
            if (quoting) {
                flush(quoteLines, segments, true);
                quoting = false;
            }
            flush(plainLines, segments, false);
            segments.append(MarkdownSegment::table(table->headers, table->rows));
            // The loop's own increment then moves on to the line after the table.
            i = table->lastLine;
            continue;
        }
        const qsizetype marker = quoteMarker(line);
        if (marker >= 0) {
            if (!quoting) {
                // At least one of the two lists is empty at any time: plain lines are flushed
                // before quoting starts, and quote lines when it ends. That is why a single flush
                // is enough after the loop.
                flush(plainLines, segments, false);
                quoting = true;
            }
            // At most one space after the marker goes, so further indent inside a quote survives.
            qsizetype from = marker + 1;
            if (from < line.size() && line[from] == u' ')
                ++from;
            quoteLines.append(line.mid(from));
        } else {
            if (quoting) {
                flush(quoteLines, segments, true);
                quoting = false;
            }
            plainLines.append(line);
        }
    }
    if (quoting)
        flush(quoteLines, segments, true);
    else
        flush(plainLines, segments, false);
    return segments;
}
