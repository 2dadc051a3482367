/*
 * Converts help text line by line and joins the results with HTML line breaks, so no code span
 * runs across two lines.
 */
#include "helpmarkup.h"

#include "inlinemarkdown.h"

#include <QStringList>

HelpMarkup::HelpMarkup(QObject *parent) : QObject(parent) {}

QString HelpMarkup::richText(const QString &markdown)
{
    QStringList lines;
    for (const QString &line : markdown.split(QLatin1Char('\n')))
        lines << InlineMarkdown::toHtml(line);
    return lines.join(QStringLiteral("<br>"));
}
