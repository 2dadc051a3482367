/*
 * Turns the usage model's points into ready-to-draw geometry: bar segments, axis marks, a legend
 * and a tooltip. A new result, plot size or selected bucket leads to relayout(), which rebuilds
 * everything from scratch and announces it with one signal. Pointer and keyboard input both end in
 * setSelectedDate, which stores a moment in time; the bucket is derived from it against the
 * current points. Colours and stacking follow the order of the model's totals, so a category looks
 * the same in the bars, legend and tooltip.
 */
#include "usagechart.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// The desktop palette's standard hues, dark scheme: blue, green, orange, purple, pink, teal,
// yellow, red, indigo, mint.
const QList<QColor> &palette()
{
    static const QList<QColor> colors{
        QColor(0x0a, 0x84, 0xff), QColor(0x30, 0xd1, 0x58), QColor(0xff, 0x9f, 0x0a), QColor(0xbf, 0x5a, 0xf2),
        QColor(0xff, 0x37, 0x5f), QColor(0x40, 0xc8, 0xe0), QColor(0xff, 0xd6, 0x0a), QColor(0xff, 0x45, 0x3a),
        QColor(0x5e, 0x5c, 0xe6), QColor(0x66, 0xd4, 0xcf),
    };
    return colors;
}

// The days one bucket spans: the week range is drawn day by day, other ranges in steps of seven
// days.
int unitDays(UsageRange unit)
{
    return unit == UsageRange::Week ? 1 : 7;
}

}  // namespace

UsageChart::UsageChart(QObject *parent) : QObject(parent) {}

void UsageChart::setModel(UsageStatsModel *model)
{
    // Drops each connection from the old model to this chart, so its later results cause no
    // relayout.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model)
        connect(m_model, &UsageStatsModel::resultChanged, this, &UsageChart::relayout);
    relayout();
}

void UsageChart::setPlotWidth(qreal width)
{
    // qFuzzyCompare is relative and unsuited to values at zero; adding one to both sides makes a
    // width of 0 comparable.
    if (qFuzzyCompare(width + 1, m_plotWidth + 1))
        return;
    m_plotWidth = width;
    relayout();
}

void UsageChart::setPlotHeight(qreal height)
{
    if (qFuzzyCompare(height + 1, m_plotHeight + 1))
        return;
    m_plotHeight = height;
    relayout();
}

void UsageChart::setSelectedDate(const QDateTime &date)
{
    if (date == m_selectedDate)
        return;
    m_selectedDate = date;
    // The pointer moving within one bucket changes nothing drawn.
    if (bucketUnder(date) != m_selectedBucket)
        relayout();
}

std::optional<QDate> UsageChart::bucketUnder(const QDateTime &date) const
{
    if (!date.isValid() || !m_model)
        return std::nullopt;
    // The date is taken in local time, and the locale's first weekday is handed over for finding
    // the bucket's start.
    const QDate bucket
        = UsageStatsModel::bucketOf(m_model->resultRange(), date.toLocalTime().date(), QLocale().firstDayOfWeek());
    const QList<UsagePoint> &points = m_model->points();
    // A bucket without points cannot be selected, so hovering over a gap dims no bar and shows no
    // tooltip.
    if (std::none_of(points.cbegin(), points.cend(),
                     [&bucket](const UsagePoint &p) { return p.bucketStart.date() == bucket; }))
        return std::nullopt;
    return bucket;
}

QList<QDate> UsageChart::slots() const
{
    QList<QDate> days;
    if (!m_model || m_model->points().isEmpty())
        return days;
    // The days run from the earliest to the latest bucket, gaps included, so the time axis stays
    // even: weekly points on the 1st and the 15th give slots for the 1st, 8th and 15th.
    const auto [first, last]
        = std::minmax_element(m_model->points().cbegin(), m_model->points().cend(),
                              [](const UsagePoint &a, const UsagePoint &b) { return a.bucketStart < b.bucketStart; });
    const int step = unitDays(m_model->resultRange());
    for (QDate day = first->bucketStart.date(); day <= last->bucketStart.date(); day = day.addDays(step))
        days.append(day);
    return days;
}

void UsageChart::selectAt(qreal x)
{
    const QList<QDate> days = slots();
    if (days.isEmpty() || m_plotWidth <= 0)
        return;
    const qreal slotWidth = m_plotWidth / qreal(days.size());
    // Places left of the plot go to the first slot. The small margin keeps the right edge inside
    // the last one: with 7 slots it becomes 6.999, so slot 6 and not 7.
    const qreal place = std::clamp(x / slotWidth, 0.0, qreal(days.size()) - 0.001);
    const auto slot = qsizetype(place);
    // The fraction within the slot becomes a time within the bucket. With 7 daily slots in a width
    // of 700, x = 250 gives place 2.5, so slot 2 and 43200 seconds after its start.
    const qint64 seconds = qint64((place - qreal(slot)) * unitDays(m_model->resultRange()) * 86400);
    setSelectedDate(days.at(slot).startOfDay().addSecs(seconds));
}

void UsageChart::clearSelection()
{
    setSelectedDate(QDateTime());
}

void UsageChart::moveSelection(int step)
{
    if (!m_model || m_model->points().isEmpty())
        return;
    // Steps go through the distinct buckets that have points, in date order, so gaps are skipped;
    // a bucket with several categories counts once.
    QList<QDate> withCosts;
    for (const UsagePoint &point : m_model->points()) {
        if (!withCosts.contains(point.bucketStart.date()))
            withCosts.append(point.bucketStart.date());
    }
    std::sort(withCosts.begin(), withCosts.end());
    qsizetype at = m_selectedBucket ? withCosts.indexOf(*m_selectedBucket) : -1;
    // With nothing selected, a forward step starts at the first bucket and a backward one at the
    // last. Otherwise the move stops at the ends without wrapping round.
    if (at < 0)
        at = step > 0 ? 0 : withCosts.size() - 1;
    else
        at = std::clamp(at + step, qsizetype(0), withCosts.size() - 1);
    setSelectedDate(withCosts.at(at).startOfDay());
}

qreal UsageChart::tooltipX() const
{
    const qreal left = m_ruleX - tooltipWidth / 2;
    // Centred on the rule but held inside the plot. The lower bound is applied last, so a plot
    // narrower than the tooltip puts it at 0.
    return std::max(0.0, std::min(left, m_plotWidth - tooltipWidth));
}

QColor UsageChart::categoryColor(qsizetype position)
{
    // Grey marks a category that has no place among the totals; other positions wrap round the ten
    // colours, so position 10 is blue again.
    if (position < 0)
        return QColor(0x98, 0x98, 0x9d);
    return palette().at(position % palette().size());
}

QList<double> UsageChart::niceTicks(double maximum, int aim)
{
    // Written as a negation so that NaN is caught too; an empty chart gets the axis 0 to 1.
    if (!(maximum > 0) || aim < 1)
        return {0, 1};
    // The step is the smallest round number that covers the maximum in about `aim` steps. For 7.3
    // and an aim of 4, rough is 1.825 and magnitude 1, so the factor 2 fits and the ticks are 0,
    // 2, 4, 6, 8.
    const double rough = maximum / aim;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = magnitude * 10;
    for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (rough <= factor * magnitude * (1 + 1e-9)) {
            step = factor * magnitude;
            break;
        }
    }
    // The small subtraction keeps rounding noise from adding a tick: a maximum of 8 with step 2
    // gives 4 steps, not 5.
    const int count = int(std::ceil(maximum / step - 1e-9));
    QList<double> ticks;
    for (int i = 0; i <= count; ++i)
        ticks.append(i * step);
    return ticks;
}

QString UsageChart::costAxisLabel(double value, const QLocale &locale)
{
    int decimals = 0;
    // Takes the fewest decimals that show the value exactly, at most two: 5 needs none, 2.5 one
    // and 0.25 two.
    while (decimals < 2
           && std::abs(value * std::pow(10.0, decimals) - std::round(value * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    // Qt names the symbol of the locale's own currency only.
    const QString symbol = locale.currencySymbol(QLocale::CurrencyIsoCode) == QLatin1String("USD")
        ? locale.currencySymbol(QLocale::CurrencySymbol)
        : QStringLiteral("US$");
    return locale.toCurrencyString(value, symbol, decimals);
}

QString UsageChart::timeAxisLabel(UsageRange unit, const QDate &bucket, const QLocale &locale)
{
    if (unit == UsageRange::Week)
        return locale.dayName(bucket.dayOfWeek(), QLocale::NarrowFormat);
    // The last day of a seven-day bucket. In English, March 3 gives "Mar 3–9" and March 31 gives
    // "Mar 31–Apr 6", naming the month again only when it changes.
    QDate end = bucket.addDays(6);
    if (!end.isValid())
        end = bucket;
    const QString startMonth = locale.monthName(bucket.month(), QLocale::ShortFormat);
    const QString endMonth = locale.monthName(end.month(), QLocale::ShortFormat);
    const QString span = startMonth + QLatin1Char(' ') + QString::number(bucket.day()) + QChar(0x2013);
    return startMonth == endMonth ? span + QString::number(end.day())
                                  : span + endMonth + QLatin1Char(' ') + QString::number(end.day());
}

QString UsageChart::tooltipHeading(UsageRange unit, const QDate &bucket, const QLocale &locale)
{
    const QString monthDay
        = locale.monthName(bucket.month(), QLocale::ShortFormat) + QLatin1Char(' ') + QString::number(bucket.day());
    if (unit == UsageRange::Month)
        return monthDay;
    return locale.dayName(bucket.dayOfWeek(), QLocale::ShortFormat) + QStringLiteral(", ") + monthDay;
}

void UsageChart::relayout()
{
    // Everything is cleared before the model is checked, so removing the model leaves an empty
    // chart and not the old one.
    m_segments.clear();
    m_yTicks.clear();
    m_xLabels.clear();
    m_legend.clear();
    m_tooltip.clear();
    m_selectedBucket.reset();
    m_tooltipTitle.clear();
    m_tooltipSum.clear();
    m_ruleX = 0;
    const QLocale locale;
    if (!m_model) {
        Q_EMIT layoutChanged();
        return;
    }

    QHash<QString, qsizetype> positions;
    for (const UsageTotal &total : m_model->totals()) {
        // The size before the insertion is the new position, so the first total gets 0, and the
        // colour below uses the size after it minus one.
        positions.insert(total.category, positions.size());
        m_legend.append({total.category, categoryColor(positions.size() - 1), UsageStatsModel::formatCost(total.cost)});
    }
    const auto positionOf = [&positions](const QString &category) { return positions.value(category, -1); };

    const UsageRange unit = m_model->resultRange();
    const QList<QDate> days = slots();
    const QList<UsagePoint> &points = m_model->points();
    // Kept as a member because setSelectedDate compares against it to decide whether a relayout is
    // needed.
    m_selectedBucket = bucketUnder(m_selectedDate);

    // Each bucket's column, its categories stacked in the order of the totals.
    QHash<QDate, QList<const UsagePoint *>> columns;
    // The columns hold pointers into the model's own list and are used only during this call.
    for (const UsagePoint &point : points)
        columns[point.bucketStart.date()].append(&point);
    double highest = 0;
    for (const QList<const UsagePoint *> &column : std::as_const(columns)) {
        double sum = 0;
        for (const UsagePoint *point : column)
            sum += point->cost;
        highest = std::max(highest, sum);
    }
    const QList<double> ticks = niceTicks(highest);
    // The last tick is at or above the highest stack, so bars fit the plot; the fallback to 1
    // avoids a division by zero.
    const double top = ticks.last() > 0 ? ticks.last() : 1;
    // y grows downwards, so cost 0 lies at the plot's full height: with height 200 and top 8, tick
    // 2 is at 150.
    for (const double tick : ticks)
        m_yTicks.append({m_plotHeight - tick / top * m_plotHeight, costAxisLabel(tick, locale)});

    const qreal slotWidth = days.isEmpty() ? 0 : m_plotWidth / qreal(days.size());
    for (qsizetype s = 0; s < days.size(); ++s) {
        const QDate day = days.at(s);
        const qreal centre = (qreal(s) + 0.5) * slotWidth;
        m_xLabels.append({centre, timeAxisLabel(unit, day, locale)});
        if (m_selectedBucket == day)
            m_ruleX = centre;
        QList<const UsagePoint *> column = columns.value(day);
        std::stable_sort(column.begin(), column.end(), [&](const UsagePoint *a, const UsagePoint *b) {
            // Categories without a total are ranked after the known ones, and the stable sort
            // keeps them in the model's order.
            const qsizetype pa = positionOf(a->category), pb = positionOf(b->category);
            return (pa < 0 ? positions.size() : pa) < (pb < 0 ? positions.size() : pb);
        });
        const qreal opacity = !m_selectedBucket || *m_selectedBucket == day ? 1.0 : 0.3;
        double below = 0;
        for (const UsagePoint *point : std::as_const(column)) {
            // Each segment starts where the one beneath it ended. With height 200 and top 8, costs
            // 2 and 4 cover y 200 to 150 and then 150 to 50.
            const qreal y0 = m_plotHeight - below / top * m_plotHeight;
            below += point->cost;
            const qreal y1 = m_plotHeight - below / top * m_plotHeight;
            m_segments.append({centre - slotWidth * barRatio / 2, y1, slotWidth * barRatio, y0 - y1,
                               categoryColor(positionOf(point->category)), opacity, point->category});
        }
    }

    if (m_selectedBucket) {
        QList<const UsagePoint *> rows = columns.value(*m_selectedBucket);
        // The tooltip lists the dearest category first, unlike the bar, which keeps the order of
        // the totals.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const UsagePoint *a, const UsagePoint *b) { return a->cost > b->cost; });
        double sum = 0;
        for (const UsagePoint *row : std::as_const(rows))
            sum += row->cost;
        m_tooltipTitle = tooltipHeading(unit, *m_selectedBucket, locale);
        // The sum covers each category of the bucket, even those cut from the list below by
        // tooltipRows.
        m_tooltipSum = UsageStatsModel::formatCost(sum);
        for (qsizetype i = 0; i < std::min<qsizetype>(rows.size(), tooltipRows); ++i)
            m_tooltip.append({rows.at(i)->category, categoryColor(positionOf(rows.at(i)->category)),
                              UsageStatsModel::formatCost(rows.at(i)->cost)});
    }
    // Emitted once, after all parts are in place, so a listener does not read new bars beside an
    // old legend or tooltip.
    Q_EMIT layoutChanged();
}
