#pragma once

#include "usageaxismark.h"
#include "usagebarsegment.h"
#include "usagecategoryrow.h"
#include "usagerange.h"
#include "usagestatsmodel.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQmlIntegration>

#include <optional>

// What the usage page draws of its statistics: the stacked bars of the chart, the cost and time
// axes, the bucket under the pointer with its tooltip, and the legend. Categories take their
// colour from their place in the period's totals, so bars, tooltip and legend always agree.
// The plot's size comes from the view; everything else from the model. GUI thread.
class UsageChart : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the usage page")
    Q_PROPERTY(qreal plotWidth READ plotWidth WRITE setPlotWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal plotHeight READ plotHeight WRITE setPlotHeight NOTIFY layoutChanged)
    // Each list is replaced whole at every change, so views remake their rows from it.
    Q_PROPERTY(QVariantList segments READ segmentValues NOTIFY layoutChanged)
    Q_PROPERTY(QVariantList yTicks READ yTickValues NOTIFY layoutChanged)
    Q_PROPERTY(QVariantList xLabels READ xLabelValues NOTIFY layoutChanged)
    Q_PROPERTY(QVariantList legend READ legendValues NOTIFY layoutChanged)
    Q_PROPERTY(QVariantList tooltipRows READ tooltipValues NOTIFY layoutChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY layoutChanged)
    Q_PROPERTY(qreal ruleX READ ruleX NOTIFY layoutChanged)
    Q_PROPERTY(qreal tooltipX READ tooltipX NOTIFY layoutChanged)
    Q_PROPERTY(QString tooltipTitle READ tooltipTitle NOTIFY layoutChanged)
    Q_PROPERTY(QString tooltipSum READ tooltipSum NOTIFY layoutChanged)
    Q_PROPERTY(qreal tooltipWidth READ tooltipBoxWidth CONSTANT)

public:
    static constexpr qreal barRatio = 0.55;
    static constexpr qreal tooltipWidth = 184;
    static constexpr int tooltipRows = 4;

    explicit UsageChart(QObject *parent = nullptr);

    // The statistics drawn; the chart follows each result the model publishes.
    void setModel(UsageStatsModel *model);

    qreal plotWidth() const
    {
        return m_plotWidth;
    }
    void setPlotWidth(qreal width);
    qreal plotHeight() const
    {
        return m_plotHeight;
    }
    void setPlotHeight(qreal height);

    // The moment under the selection; invalid for none. It outlives changes of range and grouping
    // and is mapped again to the bucket of each new result.
    QDateTime selectedDate() const
    {
        return m_selectedDate;
    }
    void setSelectedDate(const QDateTime &date);
    // The moment under x of the plot.
    Q_INVOKABLE void selectAt(qreal x);
    Q_INVOKABLE void clearSelection();
    // To the next (step 1) or previous (step -1) bucket with costs; from none, the last or first.
    Q_INVOKABLE void moveSelection(int step);

    int segmentCount() const
    {
        return int(m_segments.size());
    }
    UsageBarSegment segment(int index) const
    {
        return m_segments.value(index);
    }
    int yTickCount() const
    {
        return int(m_yTicks.size());
    }
    UsageAxisMark yTick(int index) const
    {
        return m_yTicks.value(index);
    }
    int xLabelCount() const
    {
        return int(m_xLabels.size());
    }
    UsageAxisMark xLabel(int index) const
    {
        return m_xLabels.value(index);
    }
    int legendCount() const
    {
        return int(m_legend.size());
    }
    UsageCategoryRow legendRow(int index) const
    {
        return m_legend.value(index);
    }

    bool hasSelection() const
    {
        return m_selectedBucket.has_value();
    }
    qreal ruleX() const
    {
        return m_ruleX;
    }
    qreal tooltipBoxWidth() const
    {
        return tooltipWidth;
    }
    // The tooltip's left edge in the plot: centred on the rule, kept inside the plot's width.
    qreal tooltipX() const;
    QString tooltipTitle() const
    {
        return m_tooltipTitle;
    }
    QString tooltipSum() const
    {
        return m_tooltipSum;
    }
    int tooltipRowCount() const
    {
        return int(m_tooltip.size());
    }
    UsageCategoryRow tooltipRow(int index) const
    {
        return m_tooltip.value(index);
    }

    QVariantList segmentValues() const
    {
        return values(m_segments);
    }
    QVariantList yTickValues() const
    {
        return values(m_yTicks);
    }
    QVariantList xLabelValues() const
    {
        return values(m_xLabels);
    }
    QVariantList legendValues() const
    {
        return values(m_legend);
    }
    QVariantList tooltipValues() const
    {
        return values(m_tooltip);
    }

    // The category at `position` of the totals gets the palette's colour at that place, again
    // from the start after ten; a category not in the totals (position -1) is gray.
    static QColor categoryColor(qsizetype position);
    // About `aim` round steps from 0 up to at least `maximum`.
    static QList<double> niceTicks(double maximum, int aim = 4);
    // The cost axis: the locale's currency pattern, US dollars, 0 to 2 decimals.
    static QString costAxisLabel(double value, const QLocale &locale);
    // The time axis: the narrow weekday for days; the week's span for weeks ("Dec 7–13",
    // "Dec 28–Jan 3").
    static QString timeAxisLabel(UsageRange unit, const QDate &bucket, const QLocale &locale);
    // The tooltip's heading: weekday, month and day for days; month and day of the first day for weeks.
    static QString tooltipHeading(UsageRange unit, const QDate &bucket, const QLocale &locale);

Q_SIGNALS:
    void layoutChanged();

private:
    template <typename T>
    static QVariantList values(const QList<T> &list)
    {
        QVariantList made;
        made.reserve(list.size());
        for (const T &value : list)
            made.append(QVariant::fromValue(value));
        return made;
    }
    void relayout();
    QList<QDate> slots() const;
    // The bucket with costs that holds the moment, if any.
    std::optional<QDate> bucketUnder(const QDateTime &date) const;

    QPointer<UsageStatsModel> m_model;
    qreal m_plotWidth = 0;
    qreal m_plotHeight = 0;
    QDateTime m_selectedDate;

    std::optional<QDate> m_selectedBucket;
    QList<UsageBarSegment> m_segments;
    QList<UsageAxisMark> m_yTicks;
    QList<UsageAxisMark> m_xLabels;
    QList<UsageCategoryRow> m_legend;
    qreal m_ruleX = 0;
    QString m_tooltipTitle;
    QString m_tooltipSum;
    QList<UsageCategoryRow> m_tooltip;
};
