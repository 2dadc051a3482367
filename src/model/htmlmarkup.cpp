/*
 * Replaces tags and decodes entities, each in one pass from left to right that copies the
 * untouched stretches into a new string. In both loops `from` marks the first character not yet
 * copied, and the tail is appended after the loop.
 */
#include "htmlmarkup.h"

namespace HtmlMarkup {

QString replaceTags(const QString &text, QStringView replacement)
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
            // Stays on the ">" so that it is copied with the text after it: "a<>b" gives "a<" now
            // and ">b" later.
            from = close;
            continue;
        }
        // A "<" inside the tag starts nothing of its own: "[^>]+" takes it in.
        out += QStringView(text).mid(from, open - from);
        out += replacement;
        from = close + 1;
    }
    out += QStringView(text).mid(from);
    return out;
}

QString decodeEntities(const QString &text, std::span<const Entity> entities)
{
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
        // Only the "&" is consumed, so the search goes on right behind it: in "&x&lt;" the "&lt;"
        // is still found.
        if (!decoded) {
            out += u'&';
            from = amp + 1;
        }
    }
    out += QStringView(text).mid(from);
    return out;
}

}  // namespace HtmlMarkup
