/*
 * Tells how tall a transcript row is expected to be: the height stored for that message and width
 * or, failing that, a guess from its text. Storing and lookup build the same key, with the width
 * rounded to a whole number, so 400.2 and 399.8 share an entry.
 */
#include "transcriptrowheights.h"

#include <QStringView>
#include <algorithm>
#include <cmath>

TranscriptRowHeights::TranscriptRowHeights(QObject *parent) : QObject(parent) {}

qreal TranscriptRowHeights::expected(const QString &messageId, const QString &text, qreal width) const
{
    const auto known = m_heights.constFind(key(messageId, width));
    return known != m_heights.cend() ? *known : estimate(text, width);
}

void TranscriptRowHeights::remember(const QString &messageId, qreal width, qreal height)
{
    if (height <= 0)
        return;
    // A full table is emptied at once; lookups then fall back to the estimate until rows are
    // measured again.
    if (m_heights.size() >= capacity)
        m_heights.clear();
    m_heights.insert(key(messageId, width), height);
}

qreal TranscriptRowHeights::estimate(const QString &text, qreal width)
{
    // The answer's column: beside the bar and clear of the spacer on the other side.
    const qreal column = std::clamp(width - 72, 120.0, 620.0);
    constexpr qreal characterWidth = 7;
    constexpr qreal lineHeight = 24;
    constexpr qreal blankLine = 6;
    qreal height = lineHeight;
    for (QStringView line : QStringView(text).split(u'\n')) {
        const qsizetype length = line.trimmed().size();
        // At width 772 the column is capped at 620: 100 characters need 700, so two lines of 24.
        height += length == 0 ? blankLine : std::ceil(qreal(length) * characterWidth / column) * lineHeight;
    }
    return height;
}

QString TranscriptRowHeights::key(const QString &messageId, qreal width)
{
    return QString::number(std::lround(width)) + QLatin1Char('/') + messageId;
}
