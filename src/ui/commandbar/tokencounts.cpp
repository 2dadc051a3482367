/*
 * Writes token counts as text, dropping the fraction of small ones: 999.9 reads 999, while 1000
 * already reads 1.0k.
 */
#include "tokencounts.h"

TokenCounts::TokenCounts(QObject *parent) : QObject(parent) {}

QString TokenCounts::compact(double count)
{
    if (count < 1000)
        return QString::number(qint64(count));
    // asprintf keeps the C locale's decimal point.
    return QString::asprintf("%.1fk", double(count) / 1000.0);
}

QString TokenCounts::toolTip(double input, double output)
{
    return QStringLiteral("Tokens — input: %1, output: %2").arg(qint64(input)).arg(qint64(output));
}
