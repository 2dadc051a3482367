#include "htmltext.h"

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

// Every "<", at least one character other than ">", and ">" becomes one blank.
QString replaceTags(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'<', from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'>', open + 1);
        if (close < 0)
            break;  // no ">" after this "<", so none after any later one either
        if (close == open + 1) {
            out += QStringView(text).mid(from, close - from);  // "<>" is text
            from = close;
            continue;
        }
        // A "<" inside the tag starts nothing of its own: "[^>]+" takes it in.
        out += QStringView(text).mid(from, open - from);
        out += u' ';
        from = close + 1;
    }
    out += QStringView(text).mid(from);
    return out;
}

QString decodeEntities(const QString &text)
{
    struct Entity {
        QStringView name;
        QChar value;
    };
    static constexpr Entity entities[] = {
        {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&nbsp;", u' '}, {u"&quot;", u'"'},
    };
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype amp = text.indexOf(u'&', from);
        if (amp < 0)
            break;
        out += QStringView(text).mid(from, amp - from);
        const QStringView rest = QStringView(text).mid(amp);
        bool decoded = false;
        for (const Entity &entity : entities) {
            if (rest.startsWith(entity.name)) {
                out += entity.value;
                from = amp + entity.name.size();
                decoded = true;
                break;
            }
        }
        if (!decoded) {
            out += u'&';
            from = amp + 1;
        }
    }
    out += QStringView(text).mid(from);
    return out;
}

}  // namespace

QString plainTextFromHTML(const QString &html)
{
    QString text = removeElements(html, u"<script", u"</script>");
    text = removeElements(text, u"<style", u"</style>");
    text = replaceTags(text);
    text = decodeEntities(text);
    // Splits at the Unicode white-space and line-break characters and joins with single blanks.
    return text.simplified();
}
