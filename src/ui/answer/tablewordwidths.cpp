/*
 * Measures how wide table columns must be to hold their longest words. widestWord measures one
 * text, columnMinimums takes the maximum per column over header and body, and minimumsOf and
 * totalWidth repackage that result for QML. Nothing is cached, so each call measures the whole
 * table again.
 */
#include "tablewordwidths.h"

#include "markdowntoplaintext.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// The table's text: 12 px, its header semibold (as MarkdownTableView draws it).
QFont tableFont(bool header)
{
    // Starts from the application's font, so a QGuiApplication must exist. The font here has to
    // match the one the table is drawn with, or words may break at the computed widths.
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    if (header)
        font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

TableWordWidths::TableWordWidths(QObject *parent) : QObject(parent) {}

qreal TableWordWidths::widestWord(const QString &text, bool header)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QFontMetricsF metrics(tableFont(header));
    qreal widest = 0;
    // Splits at white space only, so a hyphenated word or a long link counts as one word. A widest
    // advance of 30.2 gives 31 + 1 = 32; blank text gives 0, without the extra pixel.
    const QStringList words = text.split(space, Qt::SkipEmptyParts);
    for (const QString &word : words)
        widest = std::max(widest, metrics.horizontalAdvance(word));
    // Rounded up, with the pixel a laid-out line may need beyond its advance.
    return widest > 0 ? std::ceil(widest) + 1 : 0;
}

// The headers set the number of columns: surplus cells in a row are ignored, and a short row
// leaves the remaining columns as they are.
QList<qreal> TableWordWidths::columnMinimums(const QStringList &headers, const QVariantList &rows)
{
    QList<qreal> minimums(headers.size(), 0);
    for (qsizetype c = 0; c < headers.size(); ++c)
        minimums[c] = widestWord(headers.at(c), true);
    for (const QVariant &row : rows) {
        const QStringList cells = row.toStringList();
        for (qsizetype c = 0; c < std::min(cells.size(), minimums.size()); ++c)
            minimums[c] = std::max(minimums.at(c), widestWord(markdownToPlainText(cells.at(c)), false));
    }
    return minimums;
}

QVariantList TableWordWidths::minimumsOf(const QStringList &headers, const QVariantList &rows)
{
    QVariantList list;
    const QList<qreal> minimums = columnMinimums(headers, rows);
    for (const qreal m : minimums)
        list.append(m);
    return list;
}

qreal TableWordWidths::totalWidth(const QStringList &headers, const QVariantList &rows, qreal spacing)
{
    const QList<qreal> minimums = columnMinimums(headers, rows);
    // Gaps lie between columns only: widths of 40, 60 and 50 with a spacing of 8 give 2 * 8 + 150
    // = 166. The max keeps a table without columns from counting -1 gaps.
    qreal total = spacing * qreal(std::max<qsizetype>(0, minimums.size() - 1));
    for (const qreal m : minimums)
        total += m;
    return total;
}
