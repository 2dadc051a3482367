#include "htmltext.h"

#include "htmlmarkup.h"

#include <QStringView>

namespace {

// Removes every element from `open` ("<script", then anything up to the first ">") to the first
// `close` after it. Once an opening has no ">" or no closing after it, no later one can have.
QString removeElements(const QString &text, QStringView open, QStringView close)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = text.indexOf(open, from);
        if (start < 0)
            break;
        const qsizetype tagEnd = text.indexOf(u'>', start + open.size());
        if (tagEnd < 0)
            break;
        const qsizetype closeAt = text.indexOf(close, tagEnd + 1);
        if (closeAt < 0)
            break;
        out += QStringView(text).mid(from, start - from);
        from = closeAt + close.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

constexpr HtmlMarkup::Entity kEntities[] = {
    {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&nbsp;", u' '}, {u"&quot;", u'"'},
};

}  // namespace

QString plainTextFromHTML(const QString &html)
{
    QString text = removeElements(html, u"<script", u"</script>");
    text = removeElements(text, u"<style", u"</style>");
    text = HtmlMarkup::replaceTags(text, u" ");
    text = HtmlMarkup::decodeEntities(text, kEntities);
    // Splits at the Unicode white-space and line-break characters and joins with single blanks.
    return text.simplified();
}
