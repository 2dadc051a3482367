/*
 * Converts inline Markdown with regular expressions run in a fixed order. extract first swaps code
 * spans, and for HTML also links, for placeholders; emphasis rules then work on the remaining
 * text, and restore puts the saved pieces back. toHtml escapes before it adds tags, so its own
 * tags survive while those in the input become text. toPlainText uses the same steps but drops the
 * markers.
 */
#include "inlinemarkdown.h"

#include <QList>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Placeholders stand for code spans and links while the other patterns run. They are built
// from noncharacters, which are removed from the input first.
constexpr QChar openMark(0xFDD0);
constexpr QChar closeMark(0xFDD1);
constexpr QChar linkMark(0xFDD2);

QString placeholder(qsizetype index, bool link)
{
    return QString(openMark) + (link ? QString(linkMark) : QString()) + QString::number(index) + closeMark;
}

// Without this, input that already held such a sequence would be replaced by a code span or link
// it never contained.
QString withoutMarks(QString text)
{
    text.remove(openMark);
    text.remove(closeMark);
    text.remove(linkMark);
    return text;
}

struct Link {
    QString text;
    QString url;
};

struct Extracted {
    QString text;
    QStringList code;
    QList<Link> links;
};

// For "run `ls` now" the text becomes "run ", placeholder 0 and " now", with "ls" as code[0].
// Links are searched in the text that already has code placeholders, so brackets inside code can't
// form a link, while a link's text or address may itself hold a code placeholder.
Extracted extract(const QString &input, bool links)
{
    static const QRegularExpression codeSpan(QStringLiteral("`([^`\\n]+)`"));
    static const QRegularExpression link(QStringLiteral("\\[([^\\]]+)\\]\\(([^)]+)\\)"));
    Extracted out;
    QString text = withoutMarks(input);
    QString withCode;
    qsizetype last = 0;
    for (auto it = codeSpan.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        withCode += QStringView(text).mid(last, m.capturedStart() - last);
        withCode += placeholder(out.code.size(), false);
        out.code.append(m.captured(1));
        last = m.capturedEnd();
    }
    withCode += QStringView(text).mid(last);
    // The caller then handles links itself, and their Markdown stays in the text.
    if (!links) {
        out.text = withCode;
        return out;
    }
    last = 0;
    for (auto it = link.globalMatch(withCode); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.text += QStringView(withCode).mid(last, m.capturedStart() - last);
        out.text += placeholder(out.links.size(), true);
        out.links.append({m.captured(1), m.captured(2)});
        last = m.capturedEnd();
    }
    out.text += QStringView(withCode).mid(last);
    return out;
}

// Puts the code spans (and links) back in place of their placeholders.
template <typename CodeText, typename LinkText>
QString restore(const QString &text, CodeText code, LinkText link)
{
    static const QRegularExpression mark(QStringLiteral("\\x{FDD0}(\\x{FDD2}?)(\\d+)\\x{FDD1}"));
    QString out;
    qsizetype last = 0;
    for (auto it = mark.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const qsizetype index = m.captured(2).toLongLong();
        // The optional link mark tells the two index ranges apart, as both start at 0.
        out += m.captured(1).isEmpty() ? code(index) : link(index);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

struct Rule {
    QRegularExpression pattern;
    QString html;
    QString plain;
};

const QList<Rule> &emphasisRules()
{
    // Order matters: double markers go before single ones, or the single-asterisk rule would match
    // inside **x** and leave stray asterisks. The single-underscore rule wants white space or an
    // edge before it and white space, an edge or punctuation after it, so foo_bar_baz stays whole.
    // It captures those neighbours and writes them back.
    static const QList<Rule> rules = {
        {QRegularExpression(QStringLiteral("\\*\\*([^*\\n]+)\\*\\*")), QStringLiteral("<strong>\\1</strong>"),
         QStringLiteral("\\1")},
        {QRegularExpression(QStringLiteral("__([^_\\n]+)__")), QStringLiteral("<strong>\\1</strong>"),
         QStringLiteral("\\1")},
        {QRegularExpression(QStringLiteral("\\*([^*\\n]+)\\*")), QStringLiteral("<em>\\1</em>"), QStringLiteral("\\1")},
        {QRegularExpression(QStringLiteral("(^|\\s)_([^_\\n]+)_(\\s|$|[.,;:!?])")),
         QStringLiteral("\\1<em>\\2</em>\\3"), QStringLiteral("\\1\\2\\3")},
        {QRegularExpression(QStringLiteral("~~([^~\\n]+)~~")), QStringLiteral("<s>\\1</s>"), QStringLiteral("\\1")},
    };
    return rules;
}

QString applyEmphasis(QString text, bool html)
{
    for (const Rule &rule : emphasisRules())
        text.replace(rule.pattern, html ? rule.html : rule.plain);
    return text;
}

QString escapeAttribute(const QString &value)
{
    // Ampersands are escaped first, so those of the entities added below are not escaped again.
    QString out = InlineMarkdown::escapeHtml(value);
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

// The address to write into href, or nothing when the link may not be a link.
QString safeHref(const QString &raw)
{
    const QUrl url(raw.trimmed(), QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // A web address needs a host, which mailto addresses don't have. The empty result tells the
    // caller to keep only the link's text.
    if (!(web && !url.host().isEmpty()) && scheme != QLatin1String("mailto"))
        return {};
    return QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded));
}

}  // namespace

QString InlineMarkdown::escapeHtml(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

QString InlineMarkdown::toHtml(const QString &line)
{
    const Extracted parts = extract(line, true);
    const auto code = [&parts](qsizetype i) {
        return i < parts.code.size() ? QStringLiteral("<code>") + escapeHtml(parts.code[i]) + QStringLiteral("</code>")
                                     : QString();
    };
    // Back quotes in an address are plain characters, so a code span there returns with its quotes
    // and without a tag.
    const auto codeRaw = [&parts](qsizetype i) {
        return i < parts.code.size() ? QLatin1Char('`') + parts.code[i] + QLatin1Char('`') : QString();
    };
    const auto noLink = [](qsizetype) { return QString(); };
    const auto link = [&](qsizetype i) {
        if (i >= parts.links.size())
            return QString();
        const Link &l = parts.links[i];
        // Link text was set aside before the main pass, so it needs its own escaping and emphasis
        // here.
        const QString inner = restore(applyEmphasis(escapeHtml(l.text), true), code, noLink);
        // The address is still unescaped at this point; escapeAttribute does that once, after
        // encoding.
        const QString href = safeHref(restore(l.url, codeRaw, noLink));
        if (href.isEmpty())
            return inner;
        return QStringLiteral("<a href=\"") + escapeAttribute(href) + QStringLiteral("\">") + inner
            + QStringLiteral("</a>");
    };
    // Emphasis may enclose a link or code span: in **[a](url)** the rule sees only a placeholder
    // between the asterisks.
    return restore(applyEmphasis(escapeHtml(parts.text), true), code, link);
}

QString InlineMarkdown::toPlainText(const QString &text)
{
    static const QRegularExpression link(QStringLiteral("\\[([^\\]]+)\\]\\(([^)]+)\\)"));
    // Only spaces and tabs before and after a marker: "\\s" would reach across blank lines.
    static const QRegularExpression heading(QStringLiteral("^[ \\t]{0,3}#{1,6}[ \\t]+"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression quote(QStringLiteral("^[ \\t]{0,3}>[ \\t]?"), QRegularExpression::MultilineOption);
    const Extracted parts = extract(text, false);
    QString out = parts.text;
    // Addresses go before emphasis is read, so an asterisk in one can't pair with an asterisk in
    // the text.
    out.replace(link, QStringLiteral("\\1"));
    out = applyEmphasis(out, false);
    out.replace(heading, QString());
    out.replace(quote, QString());
    const auto code = [&parts](qsizetype i) { return i < parts.code.size() ? parts.code[i] : QString(); };
    // Code returns last, so a line that starts with the code span "# x" keeps its hash.
    return restore(out, code, [](qsizetype) { return QString(); });
}
