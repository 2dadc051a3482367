/*
 * Lays an answer out as one flat text cut into paragraphs. FlatAnswerLayout::build first appends
 * the runs to a SpanBuffer, with a newline between blocks and a marker before list text, and notes
 * at which offsets list paragraphs and code start. Passes over the finished text then restyle
 * source mentions, ticket ids and links. They change styles but not characters, which keeps the
 * noted offsets valid until the text is cut at its newlines and the indents and code frames are
 * set by offset.
 */
#include "flatanswerlayout.h"

#include "blockmarkdownlayout.h"
#include "linkpolicy.h"

#include <QHash>
#include <QRegularExpression>

namespace {

using Kind = MarkdownRuns::Block::Kind;

// The flat text with its styles: one span per stretch of equal style.
class SpanBuffer {
public:
    void append(const QString &text, const CharStyle &style)
    {
        if (text.isEmpty())
            return;
        // Keeps the spans sorted, without gaps and covering the whole text, which apply and blocks
        // build on.
        if (!m_spans.isEmpty() && m_spans.last().style == style)
            m_spans.last().length += text.size();
        else
            m_spans.append({m_text.size(), text.size(), style});
        m_text += text;
    }

    const QString &text() const
    {
        return m_text;
    }

    // Applies `change` to the styles of [start, start + length), splitting spans at the edges.
    template <typename Change>
    void apply(qsizetype start, qsizetype length, Change change)
    {
        // A span of 0 to 10 changed from 3 for 4 characters becomes 0-3, 3-7 and 7-10, with only
        // the middle one changed; touching spans are not merged again.
        const qsizetype end = start + length;
        QList<StyledSpan> result;
        result.reserve(m_spans.size() + 2);
        for (const StyledSpan &span : m_spans) {
            const qsizetype spanEnd = span.start + span.length;
            if (spanEnd <= start || span.start >= end) {
                result.append(span);
                continue;
            }
            if (span.start < start)
                result.append({span.start, start - span.start, span.style});
            StyledSpan inside{qMax(span.start, start), qMin(spanEnd, end) - qMax(span.start, start), span.style};
            change(inside.style);
            result.append(inside);
            if (spanEnd > end)
                result.append({end, spanEnd - end, span.style});
        }
        m_spans = result;
    }

    // Cuts the flat text at every "\n" into blocks of the given style.
    StyledText blocks(const BlockStyle &style, const BlockStyle &lastStyle) const
    {
        StyledText out;
        if (m_text.isEmpty())
            return out;
        qsizetype lineStart = 0;
        qsizetype spanIndex = 0;
        while (true) {
            qsizetype lineEnd = m_text.indexOf(u'\n', lineStart);
            const bool last = lineEnd < 0;
            if (last)
                lineEnd = m_text.size();
            StyledBlock block;
            block.text = m_text.mid(lineStart, lineEnd - lineStart);
            block.style = last ? lastStyle : style;
            while (spanIndex < m_spans.size() && m_spans[spanIndex].start < lineEnd) {
                const StyledSpan &span = m_spans[spanIndex];
                const qsizetype from = qMax(span.start, lineStart);
                const qsizetype to = qMin(span.start + span.length, lineEnd);
                if (to > from)
                    block.spans.append({from - lineStart, to - from, span.style});
                // The span goes on past this newline, so it stays current for the next line: in
                // "ab\ncd" a span of 0 to 5 gives 0-2 in each of the two blocks.
                if (span.start + span.length > lineEnd)
                    break;
                ++spanIndex;
            }
            out.blocks.append(block);
            if (last)
                break;
            lineStart = lineEnd + 1;
        }
        return out;
    }

private:
    QString m_text;
    QList<StyledSpan> m_spans;
};

bool isCodeBlock(const MarkdownRuns &runs, int block)
{
    // Block 0 means that a run belongs to no block.
    return block > 0 && runs.blocks[block].kind == Kind::CodeBlock;
}

CharStyle runStyle(const MarkdownRuns &runs, const MarkdownRuns::Run &run, const MarkdownTheme &theme)
{
    CharStyle style = theme.body;
    if (isCodeBlock(runs, run.block))
        style = theme.codeBlockStyle(style);
    else if (run.code)
        style = theme.inlineCodeStyle(style);
    if (run.strong && run.emphasis) {
        style.weight = theme.strongItalicWeight;
        style.italic = true;
    } else if (run.strong) {
        style.weight = theme.strongWeight;
    } else if (run.emphasis) {
        style.italic = true;
    }
    style.strike = theme.drawStrike && run.strike;
    // Only the address is set here; build colours and underlines links after the other passes, so
    // that links from the ticket pass look the same.
    if (!run.link.isEmpty() && LinkPolicy::isLinkable(QUrl(run.link)))
        style.link = run.link;
    return style;
}

void dimSourceMentions(SpanBuffer &buffer, const MarkdownTheme &theme)
{
    // A match runs from the word to the end of its line or to a line separator: in "See Source:
    // wiki" the text from offset 4 on is dimmed.
    static const QRegularExpression pattern(
        QStringLiteral("(?:Sources?|Citations?|References?|Derived from|Based on)(?:\\s*:)?[^\\n\\x{2028}]*"));
    QRegularExpressionMatchIterator it = pattern.globalMatch(buffer.text());
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        buffer.apply(match.capturedStart(), match.capturedLength(), [&theme](CharStyle &style) {
            if (style.family == CharStyle::Family::Monospace)
                return;  // code shows as written
            style.pointSize = theme.dimmedPointSize;
            style.foreground = theme.dimmedForeground;
        });
    }
}

void linkTicketIds(SpanBuffer &buffer, const RenderOptions &options)
{
    QString base = options.erpBaseUrl;
    if (base.isEmpty())
        return;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The longest form has to come first: with the ISS form ahead of it, "ISS-2024-00012" would
    // match only as "ISS-2024".
    static const QRegularExpression pattern(
        QStringLiteral("\\b[A-Z]{2,5}-\\d{4}-\\d{2,}\\b|\\bHD-\\d{3,}\\b|\\bISS-\\d{4,}\\b"));
    QRegularExpressionMatchIterator it = pattern.globalMatch(buffer.text());
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString id = match.captured(0);
        // HD-123 leads to /app/hd-ticket/HD-123 below the base and ISS-0042 to
        // /app/issue/ISS-0042; HD-2024-01 fits the general form but still goes to hd-ticket by its
        // prefix.
        const QString path
            = id.toUpper().startsWith(QLatin1String("HD-")) ? QStringLiteral("hd-ticket") : QStringLiteral("issue");
        const QUrl url(base + QStringLiteral("/app/") + path + QLatin1Char('/') + id, QUrl::StrictMode);
        // When the base gives a malformed URL, or one the link policy refuses, the id keeps the
        // style it had.
        if (!url.isValid() || !LinkPolicy::isLinkable(url))
            continue;
        const QString link = url.toString();
        buffer.apply(match.capturedStart(), match.capturedLength(), [&link](CharStyle &style) { style.link = link; });
    }
}

}  // namespace

// Climbs from the block to the nearest list item, then to the first list above that item, which
// decides between number and bullet. Lists further out are not consulted: a bullet item inside a
// numbered one gets a bullet.
std::optional<QString> FlatAnswerLayout::listItemPrefix(const MarkdownRuns &runs, int block)
{
    int item = 0;
    for (int b = block; b > 0; b = runs.blocks[b].parent) {
        const MarkdownRuns::Block &entry = runs.blocks[b];
        if (item == 0 && entry.kind == Kind::ListItem) {
            item = b;
        } else if (item != 0 && entry.kind == Kind::OrderedList) {
            return QString::number(runs.blocks[item].ordinal) + QStringLiteral(". ");
        } else if (item != 0 && entry.kind == Kind::UnorderedList) {
            break;
        }
    }
    if (item == 0)
        return std::nullopt;
    return QStringLiteral("\u2022  ");
}

int FlatAnswerLayout::listDepth(const MarkdownRuns &runs, int block)
{
    // Each enclosing item counts one, so a paragraph in an item within another item has depth 2.
    int depth = 0;
    for (int b = block; b > 0; b = runs.blocks[b].parent) {
        if (runs.blocks[b].kind == Kind::ListItem)
            ++depth;
    }
    return std::min(depth, BlockMarkdownLayout::maxListIndentLevels);
}

StyledText FlatAnswerLayout::build(const MarkdownRuns &runs, const MarkdownTheme &theme, const RenderOptions &options)
{
    SpanBuffer buffer;
    bool previousWithoutBlock = true;
    int lastIdentity = 0;
    bool appended = false;
    QHash<qsizetype, int> codeParagraphs;  // where a code block's paragraph starts -> the block
    QHash<qsizetype, int> depths;  // where a paragraph inside a list starts -> its list depth
    for (const MarkdownRuns::Run &run : runs.runs) {
        // An empty run must not open a paragraph, which would leave a stray newline or marker.
        if (run.text.isEmpty())
            continue;
        const int identity = run.block;
        // Neighbouring runs without a block share a paragraph: runs of blocks 1, 1, 2, 0, 0, 3
        // start one at the first, third, fourth and sixth run.
        const bool startsBlock
            = identity != 0 ? (previousWithoutBlock || identity != lastIdentity) : !previousWithoutBlock;
        previousWithoutBlock = identity == 0;
        if (startsBlock) {
            if (appended)
                buffer.append(QStringLiteral("\n"), theme.body);
            // Taken after the newline and before the marker, so the key is the offset of the
            // paragraph's first character.
            if (const int depth = listDepth(runs, identity); depth > 0)
                depths.insert(buffer.text().size(), depth);
            if (isCodeBlock(runs, identity))
                codeParagraphs.insert(buffer.text().size(), identity);
            else if (const std::optional<QString> prefix = listItemPrefix(runs, identity))
                buffer.append(*prefix, theme.body);
        }
        lastIdentity = identity;
        buffer.append(run.text, runStyle(runs, run, theme));
        appended = true;
    }
    // Dimming sets the foreground too, so it has to run before the link colours do; ticket links
    // must also exist by then to get their look.
    if (theme.dimSourceMentions)
        dimSourceMentions(buffer, theme);
    if (theme.linkTicketIds)
        linkTicketIds(buffer, options);
    // Links show in the link style wherever they are, dimmed lines included.
    buffer.apply(0, buffer.text().size(), [&theme](CharStyle &style) {
        if (!style.link.isEmpty()) {
            style.foreground = theme.link.foreground;
            style.underline = theme.link.underline;
        }
    });

    BlockStyle paragraph;
    paragraph.lineSpacing = theme.lineSpacing;
    paragraph.bottomMargin = theme.paragraphSpacing;
    BlockStyle last = paragraph;
    last.bottomMargin = 0;  // the view's own spacing follows the last paragraph
    StyledText text = buffer.blocks(paragraph, last);
    // A code block keeps its lines together on its own ground. Nested list items keep their
    // depth: an item's paragraphs stand one indent further in for each list around it, and code
    // inside an item stands in line with the item's text.
    qsizetype start = 0;
    for (StyledBlock &block : text.blocks) {
        const int depth = depths.value(start);
        if (const auto code = codeParagraphs.constFind(start); code != codeParagraphs.cend()) {
            // A fresh style drops the paragraph spacing that the cut gave this block.
            block.style = BlockStyle{};
            block.style.lineSpacing = theme.codeLineSpacing;
            StyledContainer frame = theme.codeFrame(code.value());
            frame.leftMargin = depth * theme.listIndent;
            block.containers = {frame};
        } else if (depth > 1) {
            // Depth 1 gets no indent and depth 3 gets two.
            block.style.leftIndent = (depth - 1) * theme.listIndent;
        }
        // The extra one is the newline that the cut removed: after "ab" at 0 the next paragraph
        // starts at 3.
        start += block.text.size() + 1;
    }
    return text;
}
