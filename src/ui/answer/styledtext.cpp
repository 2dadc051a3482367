/*
 * Turns styled text into strings: plainText() gives the bare text, describe() a listing with
 * margins, frames and styles. The listing is built from the small helpers above it, which fix how
 * colours, numbers and character styles are written. Changing a helper's format changes every
 * listing that uses it, and so any golden file compared with one.
 */
#include "styledtext.h"

#include <QStringList>

namespace {

QString colour(QRgb rgba)
{
    // Eight hex digits, alpha first and zero-padded: 0x0a000000 becomes "#0a000000".
    return QStringLiteral("#%1").arg(rgba, 8, 16, QLatin1Char('0'));
}

QString number(qreal value)
{
    return QString::number(value, 'g', 4);
}

// Family, size, weight and foreground are always listed, the rest only when set. A default
// CharStyle reads "body 14pt w400 #ffffffff".
QString describeStyle(const CharStyle &s)
{
    QStringList parts;
    parts << (s.family == CharStyle::Family::Monospace ? QStringLiteral("mono") : QStringLiteral("body"))
          << number(s.pointSize) + QStringLiteral("pt") << QStringLiteral("w%1").arg(s.weight);
    if (s.italic)
        parts << QStringLiteral("italic");
    if (s.strike)
        parts << QStringLiteral("strike");
    if (s.underline)
        parts << QStringLiteral("underline");
    parts << colour(s.foreground);
    if (qAlpha(s.background) != 0)
        parts << QStringLiteral("bg ") + colour(s.background);
    if (s.letterSpacing != 0)
        parts << QStringLiteral("spacing ") + number(s.letterSpacing);
    if (!s.link.isEmpty())
        parts << QStringLiteral("link ") + s.link;
    return parts.join(QLatin1Char(' '));
}

// Spells out the line separator so that it stays visible in the quoted span text. The parameter is
// a copy, so the block keeps its own text.
QString visible(QString text)
{
    return text.replace(QChar(0x2028), QStringLiteral("\\u2028"));
}

}  // namespace

QString StyledText::plainText() const
{
    QStringList lines;
    lines.reserve(blocks.size());
    // One character replaces one, so span positions still fit the block's part of the result.
    for (const StyledBlock &block : blocks)
        lines.append(QString(block.text).replace(QChar(0x2028), QLatin1Char('\n')));
    return lines.join(QLatin1Char('\n'));
}

QString StyledText::describe() const
{
    QString out;
    for (const StyledBlock &block : blocks) {
        const BlockStyle &b = block.style;
        out += QStringLiteral("block top %1 bottom %2 indent %3 line %4")
                   .arg(number(b.topMargin), number(b.bottomMargin), number(b.leftIndent), number(b.lineSpacing));
        if (b.rule)
            out += QStringLiteral(" rule ") + colour(b.ruleColor);
        for (const StyledContainer &c : block.containers) {
            // Indexed by the enum's value, so the order must follow StyledContainer::Kind. A table
            // cell reads, for example, " [table 2 cell 0,1 of 3x2]".
            static const char *kinds[] = {"quote", "code", "table"};
            out += QStringLiteral(" [%1 %2").arg(QLatin1String(kinds[int(c.kind)])).arg(c.id);
            if (c.kind == StyledContainer::Kind::Table)
                out += QStringLiteral(" cell %1,%2 of %3x%4").arg(c.row).arg(c.column).arg(c.rows).arg(c.columns);
            if (c.leftMargin != 0)
                out += QStringLiteral(" in ") + number(c.leftMargin);
            out += QLatin1Char(']');
        }
        out += QLatin1Char('\n');
        for (const StyledSpan &span : block.spans) {
            // Both values go into one arg() call, which fills the places in a single pass; with
            // chained calls, a "%2" in the answer's own text would be replaced too.
            out += QStringLiteral("  \"%1\" %2\n")
                       .arg(visible(block.text.mid(span.start, span.length)), describeStyle(span.style));
        }
    }
    return out;
}
