/*
 * Builds the three looks of rendered Markdown. The make functions start from the defaults in the
 * header and set what differs, and setCode gives each of them its code look. The answer, chat and
 * tableCell methods build their theme on first use and return the same constant object after that,
 * while named picks one by its string. The style methods lay a theme's code fields over a style
 * that the caller passes in.
 */
#include "markdowntheme.h"

#include <cmath>

namespace {

// Maps 0 to 1 onto 0 to 255, rounded to the nearest: 0.92 gives 234.6 and so 235. Nothing is
// clamped, and qRgba keeps the low eight bits, so 1.2 would wrap from 306 to 50.
int channel(double level)
{
    return int(std::lround(level * 255.0));
}

QRgb grey(double whiteLevel, double opacity = 1.0)
{
    const int v = channel(whiteLevel);
    return qRgba(v, v, v, channel(opacity));
}

QRgb white(double opacity)
{
    return qRgba(255, 255, 255, channel(opacity));
}

// Replaces the alpha rather than scaling it, so the opacity the colour had before does not matter.
QRgb withOpacity(QRgb colour, double opacity)
{
    return qRgba(qRed(colour), qGreen(colour), qBlue(colour), channel(opacity));
}

// Code looks the same in every theme that shows it: monospaced, on a faint ground.
void setCode(MarkdownTheme &t, qreal inlinePointSize)
{
    t.inlineCode.family = CharStyle::Family::Monospace;
    t.inlineCode.pointSize = inlinePointSize;
    t.inlineCode.background = white(0.1);
    t.codeBlock.family = CharStyle::Family::Monospace;
    t.codeBlock.pointSize = 12;
    t.codeBlock.foreground = grey(0.92);
    t.codeBackground = white(0.08);
    t.codePadding = 10;
    t.codeMargin = 6;
    t.codeLineSpacing = 0.2 * 14;
}

MarkdownTheme makeAnswer()
{
    MarkdownTheme t;
    t.name = QStringLiteral("answer");
    t.layout = MarkdownTheme::Layout::Flat;
    t.body.pointSize = 14;
    t.body.foreground = grey(0.92);
    t.body.letterSpacing = 0.1;
    t.link.foreground = qRgba(channel(0.35), channel(0.6), channel(1.0), 255);
    t.link.underline = true;
    t.strongWeight = 600;
    t.strongItalicWeight = 700;
    t.drawStrike = false;
    t.lineSpacing = 5;
    t.paragraphSpacing = 10;
    t.dimSourceMentions = true;
    t.dimmedPointSize = 11;
    t.dimmedForeground = grey(0.45);
    t.linkTicketIds = true;
    setCode(t, 13);
    return t;
}

MarkdownTheme makeChat()
{
    MarkdownTheme t;
    t.name = QStringLiteral("chat");
    t.layout = MarkdownTheme::Layout::Blocks;
    t.body.pointSize = 14;
    t.body.foreground = grey(0.92);
    t.link.foreground = accentColor();
    t.strongWeight = 600;
    t.strongItalicWeight = 700;
    setCode(t, 13);
    t.lineSpacing = 0.2 * 14;
    t.paragraphSpacing = 10;
    // Each entry holds point size, weight, space above and space below: the first is 20 points at
    // weight 700, with 14 above and 6 below.
    t.headings = {MarkdownTheme::Heading{20, 700, 14, 6}, MarkdownTheme::Heading{17, 600, 12, 5},
                  MarkdownTheme::Heading{15, 600, 10, 4}, MarkdownTheme::Heading{14, 600, 8, 4},
                  MarkdownTheme::Heading{13, 600, 8, 4},  MarkdownTheme::Heading{13, 600, 8, 4}};
    t.quoteBar = withOpacity(accentColor(), 0.55);
    t.quoteBarWidth = 3;
    t.quoteSpacing = 10;
    t.quotePadding = 4;
    t.quoteForeground = grey(0.95);
    t.listItemAbove = 6;
    t.listIndent = 18;
    t.tableGrid = white(0.2);
    t.tablePadding = 6;
    t.ruleColor = white(0.2);
    return t;
}

MarkdownTheme makeTableCell()
{
    MarkdownTheme t;
    t.name = QStringLiteral("cell");
    t.layout = MarkdownTheme::Layout::Flat;
    t.inlineOnly = true;
    t.body.pointSize = 12;
    t.body.foreground = white(0.78);
    t.link.foreground = qRgba(channel(0.35), channel(0.6), channel(1.0), 255);
    t.link.underline = true;
    t.strongWeight = 600;
    t.strongItalicWeight = 700;
    setCode(t, 11);
    return t;
}

}  // namespace

QRgb accentColor()
{
    return qRgba(channel(0.94), channel(0.46), channel(0.42), 255);
}

// The foreground is left alone, so code keeps the colour passed in, such as that of a link. Letter
// spacing is replaced, so the extra spacing of the answer's body text does not reach into code.
CharStyle MarkdownTheme::inlineCodeStyle(CharStyle style) const
{
    style.family = inlineCode.family;
    style.pointSize = inlineCode.pointSize;
    style.background = inlineCode.background;
    style.letterSpacing = inlineCode.letterSpacing;
    return style;
}

// Unlike inline code, this takes the theme's foreground and leaves the background alone; the
// ground of a block comes from codeFrame.
CharStyle MarkdownTheme::codeBlockStyle(CharStyle style) const
{
    style.family = codeBlock.family;
    style.pointSize = codeBlock.pointSize;
    style.foreground = codeBlock.foreground;
    style.letterSpacing = codeBlock.letterSpacing;
    return style;
}

StyledContainer MarkdownTheme::codeFrame(int id) const
{
    StyledContainer c;
    c.kind = StyledContainer::Kind::Code;
    c.id = id;
    c.background = codeBackground;
    c.padding = codePadding;
    c.topMargin = codeMargin;
    c.bottomMargin = codeMargin;
    return c;
}

const MarkdownTheme &MarkdownTheme::answer()
{
    static const MarkdownTheme theme = makeAnswer();
    return theme;
}

const MarkdownTheme &MarkdownTheme::chat()
{
    static const MarkdownTheme theme = makeChat();
    return theme;
}

const MarkdownTheme &MarkdownTheme::tableCell()
{
    static const MarkdownTheme theme = makeTableCell();
    return theme;
}

const MarkdownTheme &MarkdownTheme::named(const QString &name)
{
    // These strings have to match the names set in makeChat and makeTableCell, or a theme looked
    // up by its own name would come back as the answer theme.
    if (name == QLatin1String("chat"))
        return chat();
    if (name == QLatin1String("cell"))
        return tableCell();
    return answer();
}
