/*
 * Turns Markdown into an HTML fragment line by line. markdownToHTML evens out the line breaks and
 * lets FencedCode sort the lines: fenced ones are collected for HtmlBuilder::code, the others go
 * to HtmlBuilder::line. The builder gathers lines of one kind and closes them into a finished
 * block when another kind, a blank line, code or the end arrives. finish has to come last, as it
 * closes the block still open.
 */
#include "markdowntohtml.h"

#include "fencedcode.h"
#include "inlinemarkdown.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

class HtmlBuilder {
public:
    void line(const QString &raw)
    {
        static const QRegularExpression heading(QStringLiteral("^(#{1,6})\\s+(.+)$"));
        static const QRegularExpression listItem(QStringLiteral("^[-*\u2022]\\s+(.+)$"));
        static const QRegularExpression listMarker(QStringLiteral("^[-*\u2022]\\s+"));
        const QString trimmed = trimSpacesAndTabs(raw);
        if (trimmed.isEmpty()) {
            flushAll();
            return;
        }
        // Needs one to six # signs and then a space: "## Title" gives level 2, while "#Title"
        // falls through to a paragraph.
        if (const QRegularExpressionMatch m = heading.match(trimmed); m.hasMatch()) {
            flushAll();
            const qsizetype level = m.capturedLength(1);
            const QString text = trimmed.mid(level).trimmed();
            m_blocks.append(QStringLiteral("<h%1>").arg(level) + InlineMarkdown::toHtml(text)
                            + QStringLiteral("</h%1>").arg(level));
            return;
        }
        if (listItem.match(trimmed).hasMatch()) {
            flushParagraph();
            flushQuote();
            // The list is not flushed, so items in a row share one list. The marker pattern is
            // anchored, so just the first marker goes: "- - a" leaves "- a".
            m_list.append(QString(trimmed).remove(listMarker));
            return;
        }
        // Trailing spaces are already trimmed, so an empty quote line arrives as a bare ">".
        // Without the space, ">text" counts as a paragraph.
        if (trimmed == QLatin1String(">") || trimmed.startsWith(QLatin1String("> "))) {
            flushParagraph();
            flushList();
            m_quote.append(trimmed.mid(trimmed.size() == 1 ? 1 : 2));
            return;
        }
        flushList();
        flushQuote();
        m_paragraph.append(trimmed);
    }

    void code(const QStringList &lines)
    {
        flushAll();
        m_blocks.append(QStringLiteral("<pre><code>") + InlineMarkdown::escapeHtml(lines.join(QLatin1Char('\n')))
                        + QStringLiteral("</code></pre>"));
    }

    QString finish()
    {
        flushAll();
        return m_blocks.join(QLatin1Char('\n'));
    }

private:
    static QString trimSpacesAndTabs(const QString &text)
    {
        qsizetype start = 0;
        qsizetype end = text.size();
        while (start < end && (text[start] == u' ' || text[start] == u'\t'))
            ++start;
        while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
            --end;
        return text.mid(start, end - start);
    }

    // Each line is converted alone and the break tags are joined in afterwards, so they are not
    // escaped and inline markers cannot pair up across lines.
    static QString inlineLines(const QStringList &lines)
    {
        QStringList out;
        for (const QString &line : lines)
            out.append(InlineMarkdown::toHtml(line));
        return out.join(QStringLiteral("<br>"));
    }

    // At most one of the three lists holds lines, because line() flushes the other two before it
    // adds to one, so the order here does not change the output.
    void flushAll()
    {
        flushParagraph();
        flushList();
        flushQuote();
    }

    void flushParagraph()
    {
        if (m_paragraph.isEmpty())
            return;
        m_blocks.append(QStringLiteral("<p>") + inlineLines(m_paragraph) + QStringLiteral("</p>"));
        m_paragraph.clear();
    }

    void flushList()
    {
        if (m_list.isEmpty())
            return;
        QString html = QStringLiteral("<ul>");
        for (const QString &item : m_list)
            html += QStringLiteral("<li>") + InlineMarkdown::toHtml(item) + QStringLiteral("</li>");
        m_blocks.append(html + QStringLiteral("</ul>"));
        m_list.clear();
    }

    void flushQuote()
    {
        if (m_quote.isEmpty())
            return;
        m_blocks.append(QStringLiteral("<blockquote><p>") + inlineLines(m_quote) + QStringLiteral("</p></blockquote>"));
        m_quote.clear();
    }

    QStringList m_blocks;
    QStringList m_paragraph;
    QStringList m_list;
    QStringList m_quote;
};

}  // namespace

QString markdownToHTML(const QString &markdown)
{
    QString text = markdown;
    // The pairs go first; otherwise the next step would turn each CR LF into two line breaks, and
    // the blank line between them would end the paragraph.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    HtmlBuilder html;
    FencedCode fence;
    QStringList code;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // feed changes the state, so the old one is kept. For a fenced line, closed before means
        // the opening line, open before and closed after the closing line, and open both times a
        // line of code.
        const bool wasOpen = fence.isOpen();
        if (fence.feed(line)) {
            if (!wasOpen) {
                code.clear();
            } else if (!fence.isOpen()) {
                html.code(code);
            } else {
                code.append(line);
            }
            continue;
        }
        html.line(line);
    }
    // A fence without a closing line still gives its code block.
    if (fence.isOpen())
        html.code(code);
    return html.finish();
}
