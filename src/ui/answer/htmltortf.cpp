/*
 * Turns HTML into RTF in one pass, without building a tree. htmlToRtf cuts the input at angle
 * brackets and hands text and tags alternately to an RtfWriter, which appends to a single buffer.
 * Tags mostly change the wanted character state, and the matching control words are written only
 * when text arrives. Paragraphs open on a block tag or on the first visible text, and close before
 * another one opens.
 */
#include "htmltortf.h"

#include <QList>

namespace {

// Decodes in one pass and never rereads its output, so "&amp;lt;" becomes the text "&lt;" and not
// "<". An unknown name or a missing semicolon leaves the ampersand as it stands.
QString decodeEntities(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
            continue;
        }
        const qsizetype end = text.indexOf(u';', i);
        if (end < 0) {
            out += text[i];
            continue;
        }
        const QStringView name = text.mid(i + 1, end - i - 1);
        if (name == u"amp")
            out += u'&';
        else if (name == u"lt")
            out += u'<';
        else if (name == u"gt")
            out += u'>';
        else if (name == u"quot")
            out += u'"';
        else if (name == u"#39")
            out += u'\'';
        else {
            out += text[i];
            continue;
        }
        // The loop's increment then steps past the semicolon.
        i = end;
    }
    return out;
}

// With keepLines, a newline becomes a forced line break, as preformatted text needs; otherwise it
// is a space, as HTML treats it.
QByteArray escapeRtf(const QString &text, bool keepLines)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += keepLines ? "\\line " : " ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x20 || u == 0x7f) {
            continue;  // control characters have no place in the text
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // The fallback for readers without Unicode is "?", written as a hex escape.
            out += "\\u" + QByteArray::number(qint16(u)) + "\\'3f";
        }
    }
    return out;
}

// The four styles are nesting counts, not flags: strong inside a heading raises bold to 2, and its
// end drops it to 1, so the rest of the heading stays bold.
struct CharState {
    int bold = 0;
    int italic = 0;
    int strike = 0;
    int code = 0;
    int size = 24;  // half points

    friend bool operator==(const CharState &, const CharState &) = default;
};

class RtfWriter {
public:
    QByteArray finish()
    {
        return m_out + "}\n";
    }

    RtfWriter()
    {
        m_out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n"
                "{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}{\\f1\\fmodern\\fcharset0 Courier New;}}\n"
                "{\\colortbl;\\red0\\green0\\blue238;}\n"
                "\\f0\\fs24\n";
    }

    // Takes the tag without its angle brackets. Names not handled here, such as ul, write nothing.
    void tag(QStringView tag)
    {
        const bool closing = tag.startsWith(u'/');
        QStringView name = closing ? tag.mid(1) : tag;
        const qsizetype space = name.indexOf(u' ');
        const QStringView attributes = space >= 0 ? name.mid(space + 1) : QStringView();
        if (space >= 0)
            name = name.left(space);

        if (name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6') {
            // Half points for h1 to h6, so h1 is 18 pt and h4 only matches 13 pt.
            static const int sizes[] = {36, 32, 28, 26, 24, 22};
            if (!closing) {
                startParagraph();
                m_state.bold++;
                m_state.size = sizes[name[1].unicode() - '1'];
            } else {
                m_state.bold--;
                m_state.size = 24;
                endParagraph();
            }
        } else if (name == u"p") {
            closing ? endParagraph() : startParagraph();
        } else if (name == u"li") {
            if (!closing) {
                // The negative first-line indent hangs the bullet to the left of the item's
                // wrapped lines.
                startParagraph("\\li360\\fi-240 ");
                m_out += "\\bullet\\tab ";
            } else {
                endParagraph();
            }
        } else if (name == u"blockquote") {
            // Writes nothing itself; the depth takes effect when the next paragraph starts.
            m_quote += closing ? -1 : 1;
        } else if (name == u"pre") {
            if (!closing) {
                startParagraph();
                m_pre = true;
                m_state.code++;
            } else {
                m_state.code--;
                m_pre = false;
                endParagraph();
            }
        } else if (name == u"code") {
            // Inside pre the code font is already on, and m_pre must stay the same from opening to
            // closing tag for the count to balance.
            if (!m_pre)
                m_state.code += closing ? -1 : 1;
        } else if (name == u"br") {
            m_out += "\\line ";
        } else if (name == u"strong") {
            m_state.bold += closing ? -1 : 1;
        } else if (name == u"em") {
            m_state.italic += closing ? -1 : 1;
        } else if (name == u"s") {
            m_state.strike += closing ? -1 : 1;
        } else if (name == u"a") {
            closing ? endLink() : startLink(attributes);
        }
    }

    void text(QStringView escaped)
    {
        const QString text = decodeEntities(escaped);
        if (text.isEmpty())
            return;
        if (!m_inParagraph) {
            if (text.trimmed().isEmpty())
                return;  // the line breaks between blocks
            startParagraph();
        }
        // Must come before the text, since tags have only changed m_state so far.
        syncState();
        m_out += escapeRtf(text, m_pre);
    }

private:
    void startParagraph(const char *extra = "")
    {
        // A nested list item thus ends its outer item's paragraph; the outer closing tag later
        // finds none open and does nothing.
        if (m_inParagraph)
            endParagraph();
        m_out += "\\pard\\sa120";
        // 720 twips are half an inch, so depth 2 gives \li1440; the indent stops growing at depth
        // 8.
        if (m_quote > 0)
            m_out += "\\li" + QByteArray::number(720 * qMin(m_quote, 8));
        m_out += ' ';
        m_out += extra;
        m_inParagraph = true;
    }

    void endParagraph()
    {
        if (!m_inParagraph)
            return;
        // A link's groups must close before the paragraph does, or the braces would no longer
        // nest.
        while (m_links > 0)
            endLink();
        m_out += "\\par\n";
        m_inParagraph = false;
    }

    void startLink(QStringView attributes)
    {
        const qsizetype start = attributes.indexOf(QStringLiteral("href=\""));
        if (start < 0)
            return;
        const qsizetype end = attributes.indexOf(u'"', start + 6);
        // The 6 is the length of href=" and a length of -1 takes everything up to the end.
        QString url = decodeEntities(attributes.mid(start + 6, end < 0 ? -1 : end - start - 6));
        // A bare quote would end the quoted address inside the field instruction.
        url.replace(QLatin1Char('"'), QStringLiteral("%22"));
        if (!m_inParagraph)
            startParagraph();
        m_out += "{\\field{\\*\\fldinst{ HYPERLINK \"" + escapeRtf(url, false) + "\" }}{\\fldrslt{\\ul\\cf1 ";
        // RTF groups restore character formatting when they close, so the state written so far is
        // kept for endLink. Without it, bold switched on inside a link would still be taken as
        // active after it.
        m_linkOuter.append(m_written);
        ++m_links;
    }

    void endLink()
    {
        if (m_links == 0)
            return;
        m_out += "}}}";
        --m_links;
        // Leaving the groups restores the state from before the link.
        m_written = m_linkOuter.takeLast();
    }

    // Writes only the differences between wanted and written state, comparing counts as on or off.
    void syncState()
    {
        const CharState &s = m_state;
        CharState &w = m_written;
        if ((s.bold > 0) != (w.bold > 0))
            m_out += s.bold > 0 ? "\\b " : "\\b0 ";
        if ((s.italic > 0) != (w.italic > 0))
            m_out += s.italic > 0 ? "\\i " : "\\i0 ";
        if ((s.strike > 0) != (w.strike > 0))
            m_out += s.strike > 0 ? "\\strike " : "\\strike0 ";
        if ((s.code > 0) != (w.code > 0))
            m_out += s.code > 0 ? "\\f1 " : "\\f0 ";
        if (s.size != w.size)
            m_out += "\\fs" + QByteArray::number(s.size) + ' ';
        w = {s.bold > 0 ? 1 : 0, s.italic > 0 ? 1 : 0, s.strike > 0 ? 1 : 0, s.code > 0 ? 1 : 0, s.size};
    }

    QByteArray m_out;
    CharState m_state;
    // What the RTF reader has in force now. It lasts across paragraphs, because \pard resets
    // paragraph formatting only.
    CharState m_written;
    QList<CharState> m_linkOuter;
    int m_links = 0;
    int m_quote = 0;
    bool m_pre = false;
    bool m_inParagraph = false;
};

}  // namespace

QByteArray htmlToRtf(const QString &html)
{
    RtfWriter rtf;
    qsizetype at = 0;
    while (at < html.size()) {
        const qsizetype open = html.indexOf(u'<', at);
        if (open < 0) {
            rtf.text(QStringView(html).mid(at));
            break;
        }
        if (open > at)
            rtf.text(QStringView(html).mid(at, open - at));
        const qsizetype close = html.indexOf(u'>', open);
        // A tag that never closes ends the conversion, and the rest of the input is dropped.
        if (close < 0)
            break;
        rtf.tag(QStringView(html).mid(open + 1, close - open - 1));
        at = close + 1;
    }
    return rtf.finish();
}
