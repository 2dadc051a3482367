/*
 * Checks what a UsageChart makes of usage costs: axis ticks and texts, stacked bars, colours, the
 * legend and the tooltip of the selected bucket. Ticks and texts are tested through static
 * functions with fixed values and locales. The other tests go the whole way: costing() turns
 * dollars into tokens, write() stores the answers as a chat in a temporary folder, load() lets the
 * model read that folder, and the chart is then asked for its positions and texts. So write() has
 * to come before load(), and the chart is read only once load() has returned true.
 */
#include "pricingstore.h"
#include "usagechart.h"
#include "usagefixture.h"
#include "usagestatsmodel.h"
#include "userdefaults.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace UsageFixture;
using namespace Qt::StringLiterals;

namespace {

// Input prices per million tokens of the built-in table, so a cost picks its token count.
const QHash<QString, double> kInputPrice{
    {u"claude-haiku-4-5"_s, 1},
    {u"gpt-4o"_s, 2.5},
    {u"grok-4"_s, 3},
    {u"o3"_s, 10},
    {u"o1"_s, 15},
    {u"claude-opus-4-6"_s, 5},
    {u"gpt-4o-mini"_s, 0.15},
    {u"gemini-2.5-flash"_s, 0.3},
    {u"gemini-2.5-pro"_s, 1.25},
    {u"claude-sonnet-4-6"_s, 3},
    {u"o3-mini"_s, 1.1},
    {u"gemini-2.0-flash"_s, 0.1},
};

// Makes an answer whose input tokens alone cost the given dollars: 2 dollars of o3 at 10 per
// million become 200,000 tokens, with no output tokens. The model must be a key of kInputPrice,
// since a missing key gives a price of 0 and a division by it.
StoredMessage costing(double dollars, const QString &model, const QDateTime &when)
{
    // Tokens are whole, so the cost can be off by a tiny fraction: 1 dollar of gpt-4o-mini at 0.15
    // gives 6,666,667 tokens.
    return answer(when, model, qint64(std::llround(dollars / kInputPrice.value(model) * 1e6)), 0);
}

// Keeps the rows in legend order, so a comparison checks the order as well as the names.
QStringList legendOf(const UsageChart &chart)
{
    QStringList names;
    for (int i = 0; i < chart.legendCount(); ++i)
        names << chart.legendRow(i).category;
    return names;
}

}  // namespace

class TestUsageChart : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared before the chart that is given a pointer to it: members are destroyed in reverse,
    // so the chart goes first, then the model, then the folder.
    std::unique_ptr<UsageStatsModel> m_model;
    std::unique_ptr<UsageChart> m_chart;
    QDateTime m_today;  // today at noon

    // This member hides the fixture's function of the same name, so the call inside has to name
    // the namespace.
    void write(const QList<StoredMessage> &messages)
    {
        UsageFixture::write(m_dir->path(), chat(messages));
    }
    // Starts a load and runs the event loop until the model stops loading, for at most ten
    // seconds. A timeout returns false, which callers turn into a failure with QVERIFY.
    bool load(UsageRange range)
    {
        m_model->load(range, UsageGrouping::Model, QString());
        return QTest::qWaitFor([this] { return !m_model->isLoading(); }, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The tests pass no locale for the legend, tick and tooltip texts, so the default is
        // pinned for strings such as $20.00.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        UserDefaults::standard().setString(PricingStore::feedBaseURLKey, QString());
    }

    // Runs before every test function and every data row, so no chat file, cached reading or
    // selection carries over to the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_model = std::make_unique<UsageStatsModel>();
        m_model->setThreadsFolder(m_dir->path());
        m_model->setFileCache(std::make_shared<UsageFileCache>());
        m_chart = std::make_unique<UsageChart>();
        m_chart->setModel(m_model.get());
        m_chart->setPlotWidth(700);
        m_chart->setPlotHeight(140);
        // Loading is given no date, so the answers must lie near the real one. Noon keeps
        // addDays(-2) well inside its day even across a clock change.
        m_today = QDateTime(QDate::currentDate(), QTime(12, 0));
    }

    // The rows fit a step of a quarter of the maximum rounded up to a round number, with ticks up
    // to the first multiple that reaches the maximum. For 9 the quarter is 2.25, the step 2.5 and
    // the top 10. A maximum of 0 still gets two ticks, so the scale never has zero height.
    void niceTicks_data()
    {
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QList<double>>("ticks");
        QTest::newRow("nothing") << 0.0 << QList<double>{0, 1};
        QTest::newRow("3") << 3.0 << QList<double>{0, 1, 2, 3};
        QTest::newRow("3.5") << 3.5 << QList<double>{0, 1, 2, 3, 4};
        QTest::newRow("7") << 7.0 << QList<double>{0, 2, 4, 6, 8};
        QTest::newRow("9") << 9.0 << QList<double>{0, 2.5, 5, 7.5, 10};
        QTest::newRow("100") << 100.0 << QList<double>{0, 25, 50, 75, 100};
        QTest::newRow("cents") << 0.042 << QList<double>{0, 0.02, 0.04, 0.06};
    }
    void niceTicks()
    {
        QFETCH(double, maximum);
        QFETCH(QList<double>, ticks);
        const QList<double> made = UsageChart::niceTicks(maximum);
        // Must pass before the loop, which indexes both lists by the same i.
        QCOMPARE(made.size(), ticks.size());
        // qFuzzyCompare is relative and useless against 0, the first tick of every row, so both
        // sides are shifted by 1.
        for (qsizetype i = 0; i < made.size(); ++i)
            QVERIFY2(qFuzzyCompare(made.at(i) + 1, ticks.at(i) + 1), qPrintable(QString::number(made.at(i))));
    }

    // The axis shows a single letter for a day, which Tuesday and Thursday share, so the heading
    // has to name the day in full. For a week the axis shows the span and the heading only its
    // first day.
    void axisTexts_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<UsageRange>("unit");
        QTest::addColumn<QDate>("bucket");
        QTest::addColumn<QString>("axis");
        QTest::addColumn<QString>("heading");
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("a day") << english << UsageRange::Week << QDate(2026, 12, 16) << u"W"_s << u"Wed, Dec 16"_s;
        QTest::newRow("another day, the same letter")
            << english << UsageRange::Week << QDate(2026, 12, 15) << u"T"_s << u"Tue, Dec 15"_s;
        // The bucket is the week's first day, here a Sunday, and the label ends six days later.
        // The month is named twice only if it changes in between.
        QTest::newRow("a week") << english << UsageRange::Month << QDate(2026, 12, 6) << u"Dec 6\u201312"_s
                                << u"Dec 6"_s;
        QTest::newRow("a week into the next month")
            << english << UsageRange::Month << QDate(2026, 12, 27) << u"Dec 27\u2013Jan 2"_s << u"Dec 27"_s;
        QTest::newRow("a week, in German")
            << german << UsageRange::Month << QDate(2026, 11, 30) << u"Nov. 30\u2013Dez. 6"_s << u"Nov. 30"_s;
    }
    void axisTexts()
    {
        QFETCH(QLocale, locale);
        QFETCH(UsageRange, unit);
        QFETCH(QDate, bucket);
        QFETCH(QString, axis);
        QFETCH(QString, heading);
        QCOMPARE(UsageChart::timeAxisLabel(unit, bucket, locale), axis);
        QCOMPARE(UsageChart::tooltipHeading(unit, bucket, locale), heading);
    }

    // Axis labels drop trailing zeros, unlike the costs in legend and tooltip: 2.5 is $2.5 here
    // and would be $2.50 there.
    void costAxisLabels_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("whole") << english << 2.0 << u"$2"_s;
        QTest::newRow("a half") << english << 2.5 << u"$2.5"_s;
        QTest::newRow("cents") << english << 0.25 << u"$0.25"_s;
        QTest::newRow("thousands") << english << 1500.0 << u"$1,500"_s;
        QTest::newRow("another locale's pattern") << german << 2.5 << u"2,5\u00a0US$"_s;
    }
    void costAxisLabels()
    {
        QFETCH(QLocale, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(UsageChart::costAxisLabel(value, locale), text);
    }

    void coloursFollowThePlaceInTheTotals()
    {
        // The colours repeat after ten places, and -1, which indexOf returns for a category
        // without a place, gets a grey of its own.
        QCOMPARE(UsageChart::categoryColor(10), UsageChart::categoryColor(0));
        QVERIFY(UsageChart::categoryColor(1) != UsageChart::categoryColor(0));
        QCOMPARE(UsageChart::categoryColor(-1), QColor(0x98, 0x98, 0x9d));

        // Eleven models: the eleventh most expensive is blue again.
        QList<StoredMessage> messages;
        // The order of a hash's keys is arbitrary. It does no harm, because the costs 20 down to
        // 10 are dealt out in that same order, which makes this list the expected order of the
        // totals.
        const QStringList models = kInputPrice.keys();
        for (qsizetype i = 0; i < 11; ++i)
            messages << costing(double(20 - i), models.at(i), m_today);
        write(messages);
        QVERIFY(load(UsageRange::Week));
        QCOMPARE(m_chart->legendCount(), 11);
        QCOMPARE(m_chart->legendRow(10).color, m_chart->legendRow(0).color);
        QCOMPARE(m_chart->legendRow(0).category, models.at(0));
        QCOMPARE(m_chart->legendRow(0).costText, u"$20.00"_s);
        for (int s = 0; s < m_chart->segmentCount(); ++s) {
            const UsageBarSegment segment = m_chart->segment(s);
            QCOMPARE(segment.color, UsageChart::categoryColor(legendOf(*m_chart).indexOf(segment.category)));
        }
    }

    // Columns stand centred in their bucket at 0.55 of its width, categories stacked in the order
    // of the totals, scaled to the top tick; days without costs keep their place.
    void barsStackInTheOrderOfTheTotals()
    {
        // claude-haiku-4-5 totals 3 over both days and o3 totals 1, so haiku comes first and lies
        // at the bottom. Today's column is the tallest at 2 + 1 = 3, which is also the top tick.
        write({costing(2, u"claude-haiku-4-5"_s, m_today), costing(1, u"o3"_s, m_today),
               costing(1, u"claude-haiku-4-5"_s, m_today.addDays(-2))});
        QVERIFY(load(UsageRange::Week));
        QCOMPARE(legendOf(*m_chart), (QStringList{u"claude-haiku-4-5"_s, u"o3"_s}));
        // Three of the week's seven days: the buckets begin at the first day with a cost, and the
        // empty day between keeps its slot.
        QCOMPARE(m_chart->xLabelCount(), 3);
        QCOMPARE(m_chart->yTickCount(), 4);
        QCOMPARE(m_chart->yTick(3).text, u"$3"_s);
        QCOMPARE(m_chart->yTick(3).position, 0.0);
        QCOMPARE(m_chart->yTick(0).position, 140.0);
        QCOMPARE(m_chart->segmentCount(), 3);

        const qreal slot = 700.0 / 3;
        // The oldest day comes first. With slots 233.3 wide its column is 128.3 wide and starts at
        // 116.7 - 64.2 = 52.5; a cost of 1 out of 3 is 46.7 high.
        const UsageBarSegment first = m_chart->segment(0);
        QCOMPARE(first.category, u"claude-haiku-4-5"_s);
        QVERIFY(qFuzzyCompare(first.x, slot / 2 - slot * 0.55 / 2));
        QVERIFY(qFuzzyCompare(first.width, slot * 0.55));
        QVERIFY(qFuzzyCompare(first.height, 140.0 / 3));
        // Within a day segments run from the bottom up. y grows downwards, so haiku covers 46.7 to
        // 140 and o3 covers 0 to 46.7.
        const UsageBarSegment bottom = m_chart->segment(1), top = m_chart->segment(2);
        QCOMPARE(bottom.category, u"claude-haiku-4-5"_s);
        QCOMPARE(top.category, u"o3"_s);
        QVERIFY(qFuzzyCompare(bottom.y + bottom.height, 140.0));
        QVERIFY(qFuzzyCompare(top.y + top.height + 1, bottom.y + 1));
        QVERIFY(qFuzzyCompare(top.y + 1, 1.0));
        QVERIFY(qFuzzyCompare(m_chart->xLabel(2).position, 2.5 * slot));
    }

    // A bucket under the pointer gets the rule and the tooltip, its four most expensive
    // categories and the sum of all of them, and the other bars are dimmed; a gap selects nothing.
    void theSelectedBucket()
    {
        const QStringList six{u"o1"_s, u"o3"_s, u"claude-opus-4-6"_s, u"grok-4"_s, u"gpt-4o"_s, u"claude-haiku-4-5"_s};
        QList<StoredMessage> messages;
        for (qsizetype i = 0; i < six.size(); ++i)
            messages << costing(double(6 - i), six.at(i), m_today);
        // Raises o1 to 10 in the period's totals while today's share stays 6, so the tooltip row
        // shows which of the two it uses.
        messages << costing(4, u"o1"_s, m_today.addDays(-2));
        write(messages);
        QVERIFY(load(UsageRange::Week));
        const qreal slot = 700.0 / 3;

        // 350 is the centre of the middle day, which has no costs.
        m_chart->selectAt(slot * 1.5);
        QVERIFY(!m_chart->hasSelection());
        for (int s = 0; s < m_chart->segmentCount(); ++s)
            QCOMPARE(m_chart->segment(s).opacity, 1.0);

        // Anywhere in the slot selects the bucket: the pointer is at 676.7, but the rule is
        // expected at the slot's centre, 583.3.
        m_chart->selectAt(slot * 2.9);
        QVERIFY(m_chart->hasSelection());
        QCOMPARE(m_chart->tooltipTitle(), UsageChart::tooltipHeading(UsageRange::Week, m_today.date(), QLocale()));
        // 6 + 5 + 4 + 3 + 2 + 1, including the two categories that get no row.
        QCOMPARE(m_chart->tooltipSum(), u"$21.00"_s);
        QCOMPARE(m_chart->tooltipRowCount(), 4);
        QStringList rows;
        for (int r = 0; r < m_chart->tooltipRowCount(); ++r)
            rows << m_chart->tooltipRow(r).category + u' ' + m_chart->tooltipRow(r).costText;
        QCOMPARE(rows, (QStringList{u"o1 $6.00"_s, u"o3 $5.00"_s, u"claude-opus-4-6 $4.00"_s, u"grok-4 $3.00"_s}));
        QVERIFY(qFuzzyCompare(m_chart->ruleX(), 2.5 * slot));
        QVERIFY(qFuzzyCompare(m_chart->tooltipX(), m_chart->ruleX() - UsageChart::tooltipWidth / 2));
        // Today's column starts at 2.225 slots and the older one at 0.225, so twice the slot width
        // tells them apart.
        for (int s = 0; s < m_chart->segmentCount(); ++s)
            QCOMPARE(m_chart->segment(s).opacity, m_chart->segment(s).x > 2 * slot ? 1.0 : 0.3);
        // Near the plot's edge the tooltip stays inside it.
        m_chart->setPlotWidth(300);
        QVERIFY(qFuzzyCompare(m_chart->tooltipX(), 300 - UsageChart::tooltipWidth));
        m_chart->setPlotWidth(700);

        // The selection outlives the change of period, mapped to the week that holds it.
        QVERIFY(load(UsageRange::Month));
        QVERIFY(m_chart->hasSelection());
        // Sunday matches the default locale set in initTestCase(); another first day could give a
        // different bucket.
        const QDate week = UsageStatsModel::bucketOf(UsageRange::Month, m_today.date(), Qt::Sunday);
        QCOMPARE(m_chart->tooltipTitle(), UsageChart::tooltipHeading(UsageRange::Month, week, QLocale()));
        m_chart->clearSelection();
        QVERIFY(!m_chart->hasSelection());

        // With nothing selected, a step back lands on the newest bucket, not on the one before it.
        m_chart->moveSelection(-1);
        QVERIFY(m_chart->hasSelection());
        QCOMPARE(m_chart->tooltipTitle(), UsageChart::tooltipHeading(UsageRange::Month, week, QLocale()));
    }
};

// Creates a QCoreApplication, whose event loop load() needs, and no GUI application.
QTEST_GUILESS_MAIN(TestUsageChart)
#include "tst_usagechart.moc"
