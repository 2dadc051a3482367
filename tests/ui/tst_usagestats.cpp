/*
 * Checks how chat files become usage sums: which files and answers count, how they are priced,
 * bucketed and grouped, and how the sums are shown. Most tests write chats into a fresh temporary
 * folder, build a query with queryFor() and compare the result of computeUsage(), which runs
 * synchronously, so the clock and locale can be fixed at kNow and kLocale. bruteForce() works out
 * the same sums independently for random data. The last test goes through a model object instead,
 * whose loads finish later and use the real time. The time zone has to be set before the process
 * starts, since kNow is a local time.
 */
#include "chatthread.h"
#include "jsonobjectreader.h"
#include "pricingstore.h"
#include "testfiles.h"
#include "usagefixture.h"
#include "usagestatsmodel.h"
#include "userdefaults.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace UsageFixture;
using namespace Qt::StringLiterals;

namespace {

// Mid-afternoon on a Wednesday; a month back crosses the end of summer time (run with TZ set to
// Europe/Berlin), so days are not all 24 hours long.
const QDateTime kNow(QDate(2026, 11, 11), QTime(15, 30));
// Decides the month's buckets: Wednesday 11 November 2026 falls into the week of Sunday 8
// November.
const QLocale kLocale(QLocale::English, QLocale::UnitedStates);  // weeks start on Sunday

// Today counts as one of the 7 or 30 days, hence 6 and 29: the week starts on 5 November, the
// month on 13 October. Going back by calendar days and then taking the start of the day stays at
// midnight across the clock change, which subtracting hours would not.
QDateTime periodStart(UsageRange range)
{
    return kNow.date().addDays(range == UsageRange::Week ? -6 : -29).startOfDay();
}

// Leaves remote and files as UsageQuery sets them; the tests of prices and of the cache fill them
// in afterwards.
UsageQuery queryFor(const QString &folder, UsageRange range, UsageGrouping grouping,
                    const QString &currentModel = QStringLiteral("gpt-4o"))
{
    UsageQuery query;
    query.range = range;
    query.grouping = grouping;
    query.currentModel = currentModel;
    query.threadsFolder = folder;
    query.now = kNow;
    query.locale = kLocale;
    return query;
}

// Adds up the points, to check that they and the separately reported total agree.
double sumOf(const UsageResult &result)
{
    double sum = 0;
    for (const UsagePoint &point : result.points)
        sum += point.cost;
    return sum;
}

// Keeps the order of the totals, so comparing the list also checks the sorting.
QStringList categoriesOf(const UsageResult &result)
{
    QStringList names;
    for (const UsageTotal &total : result.totals)
        names << total.category;
    return names;
}

// Costs added up in a different order differ in their last digits. The tolerance is relative to
// the expected value b, but never below 1e-9, so an expected 0 works too: for 12.5 it is 1.25e-8.
bool near(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
}

// The same sums worked out the long way: every message of every chat file through the full
// decoder, priced one by one, bucketed by walking back to the week's first day.
QMap<QPair<QDate, QString>, double> bruteForce(const QString &folder, UsageRange range, UsageGrouping grouping,
                                               const QString &currentModel, bool *estimated)
{
    // Keyed by bucket day and category, the pair that identifies a point in the result.
    QMap<QPair<QDate, QString>, double> sums;
    const QDateTime start = periodStart(range);
    for (const QFileInfo &info : QDir(folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
        const auto chat = ChatThread::fromBytes(TestFiles::read(info.filePath()));
        if (!chat)
            continue;
        for (const StoredMessage &message : chat->messages) {
            // The period is tested on the answer's own time, before bucketing, so a week's first
            // day may lie before the start.
            if (message.role != StoredMessage::Role::Assistant || message.timestamp < start)
                continue;
            // The current model stands in for pricing only; grouped by model, such an answer still
            // goes under Unknown below.
            const QString model = message.model.value_or(currentModel);
            const auto cost = estimateCost(model, message.inputTokens, message.outputTokens);
            // Comes before the estimated flag is touched, so an answer without a model that adds
            // no cost does not mark the result as estimated.
            if (!cost || *cost <= 0)
                continue;
            // Local time decides the day: 23:30 UTC on 5 November is already 6 November in Berlin.
            QDate day = message.timestamp.toLocalTime().date();
            if (range == UsageRange::Month) {
                while (day.dayOfWeek() != Qt::Sunday)
                    day = day.addDays(-1);
            }
            const QString category = grouping == UsageGrouping::Provider ? UsageStatsModel::providerCategory(model)
                                                                         : message.model.value_or(u"Unknown"_s);
            sums[{day, category}] += *cost;
            // Only ever set to true, so the caller has to start with false.
            if (!message.model)
                *estimated = true;
        }
    }
    return sums;
}

}  // namespace

class TestUsageStats : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString folder() const
    {
        return m_dir->path();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here stops the whole run, as Qt Test runs no test function after a failed
        // initTestCase(). In a zone without the clock change, the 29-day check below could not
        // hold.
        QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Berlin"));
        UserDefaults::standard().setString(PricingStore::feedBaseURLKey, QString());
    }

    // Every data row gets an empty folder of its own, and replacing the pointer deletes the
    // previous one with its files.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
    }

    void sumsMatchABruteForceSum_data()
    {
        QTest::addColumn<UsageRange>("range");
        QTest::addColumn<UsageGrouping>("grouping");
        QTest::newRow("week by model") << UsageRange::Week << UsageGrouping::Model;
        QTest::newRow("week by provider") << UsageRange::Week << UsageGrouping::Provider;
        QTest::newRow("month by model") << UsageRange::Month << UsageGrouping::Model;
        QTest::newRow("month by provider") << UsageRange::Month << UsageGrouping::Provider;
    }
    void sumsMatchABruteForceSum()
    {
        QFETCH(UsageRange, range);
        QFETCH(UsageGrouping, grouping);
        // Mixes exact names with ones that need a date or suffix ignored, plus mistral-large,
        // which has no price and must leave no point.
        const QStringList models{
            QStringLiteral("claude-sonnet-4-6"),
            QStringLiteral("claude-haiku-4-5-20251001"),
            QStringLiteral("gpt-4o"),
            QStringLiteral("gpt-4o-mini"),
            QStringLiteral("o3-mini-high"),
            QStringLiteral("gemini-2.5-flash"),
            QStringLiteral("grok-4"),
            QStringLiteral("llama-3.3-70b-versatile"),
            QStringLiteral("mistral-large"),
        };
        // A fixed seed, so that a failure can be repeated.
        QRandomGenerator random(52);
        for (int c = 0; c < 60; ++c) {
            QList<StoredMessage> messages;
            for (int m = 0; m < 12; ++m) {
                // Times run from just under 38 days before kNow to 2 days after it, so some
                // answers fall before either period and some lie in the future.
                const QDateTime when = kNow.addSecs(-qint64(random.bounded(40 * 86400)) + 2 * 86400);
                // Messages 0, 3, 6 and 9 of a chat are questions, which must add nothing.
                if (m % 3 == 0) {
                    messages << question(when, random.bounded(3));
                    continue;
                }
                // One draw beyond the last index stands for an answer stored without a model,
                // about one in ten.
                const int pick = int(random.bounded(qsizetype(models.size()) + 1));
                const std::optional<QString> model
                    = pick == models.size() ? std::nullopt : std::optional<QString>(models.at(pick));
                // Zeros are made common on purpose: about one answer in twelve has no tokens at
                // all and must not appear.
                messages << answer(when, model, random.bounded(3) == 0 ? 0 : random.bounded(5000),
                                   random.bounded(4) == 0 ? 0 : random.bounded(2000));
            }
            write(folder(), chat(messages));
        }

        const UsageResult result = UsageStatsModel::computeUsage(queryFor(folder(), range, grouping));
        bool estimated = false;
        const auto expected = bruteForce(folder(), range, grouping, QStringLiteral("gpt-4o"), &estimated);
        // Guards against a comparison of next to nothing, which would pass even if no answer were
        // counted.
        QVERIFY(expected.size() > 10);
        // With equal counts, finding every point's key below also shows that no expected sum is
        // left out.
        QCOMPARE(result.points.size(), expected.size());
        for (const UsagePoint &point : result.points) {
            const auto key = qMakePair(point.bucketStart.date(), point.category);
            QVERIFY2(expected.contains(key), qPrintable(point.category + u' ' + point.bucketStart.toString()));
            QVERIFY(near(point.cost, expected.value(key)));
            QCOMPARE(point.bucketStart.time(), QTime(0, 0));
        }
        // Folds the days away, leaving what each category's total has to be.
        QMap<QString, double> byCategory;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            byCategory[it.key().second] += it.value();
        QCOMPARE(result.totals.size(), byCategory.size());
        for (qsizetype i = 0; i < result.totals.size(); ++i) {
            QVERIFY(near(result.totals.at(i).cost, byCategory.value(result.totals.at(i).category)));
            // Equal costs may stand in either order.
            if (i > 0)
                QVERIFY(result.totals.at(i - 1).cost >= result.totals.at(i).cost);
        }
        QVERIFY(near(result.total, sumOf(result)));
        QCOMPARE(result.hasEstimated, estimated);
    }

    // Midnight at the start of the period counts, the second before does not, whatever the
    // length of the days between; there is no end bound.
    void thePeriodStartsAtLocalMidnight_data()
    {
        QTest::addColumn<UsageRange>("range");
        // Typed as qint64 throughout, because QFETCH needs exactly the type the column was
        // declared with.
        QTest::addColumn<qint64>("offset");  // seconds from the period's start
        QTest::addColumn<bool>("counts");
        QTest::newRow("week, midnight six days back") << UsageRange::Week << qint64(0) << true;
        QTest::newRow("week, a second before") << UsageRange::Week << qint64(-1) << false;
        QTest::newRow("month, midnight 29 days back") << UsageRange::Month << qint64(0) << true;
        QTest::newRow("month, a second before") << UsageRange::Month << qint64(-1) << false;
        // Eight days after 5 November is 13 November, which lies after kNow and counts all the
        // same.
        QTest::newRow("tomorrow") << UsageRange::Week << qint64(8 * 86400) << true;
    }
    void thePeriodStartsAtLocalMidnight()
    {
        QFETCH(UsageRange, range);
        QFETCH(qint64, offset);
        QFETCH(bool, counts);
        // 29 calendar days back lie across the change from summer time: not 29 × 24 hours.
        QCOMPARE(periodStart(UsageRange::Month).secsTo(kNow.date().startOfDay()), 29 * 86400 + 3600);
        // A million input tokens of gpt-4o cost 2.5, the total expected below when the answer
        // counts.
        write(folder(), chat({answer(periodStart(range).addSecs(offset), u"gpt-4o"_s, 1'000'000, 0)}));
        const UsageResult result = UsageStatsModel::computeUsage(queryFor(folder(), range, UsageGrouping::Model));
        QCOMPARE(result.points.size(), counts ? 1 : 0);
        QVERIFY(near(result.total, counts ? 2.5 : 0));
    }

    void buckets_data()
    {
        QTest::addColumn<UsageRange>("range");
        QTest::addColumn<QDate>("bucket");
        // Two answers on one day: a Friday of the week, the Tuesday that begins the month.
        QTest::newRow("week: the day") << UsageRange::Week << QDate(2026, 11, 6);
        // 13 October is a Tuesday, so its week began on Sunday the 11th, two days before the
        // period.
        QTest::newRow("month: the calendar week, begun before the period") << UsageRange::Month << QDate(2026, 10, 11);
    }
    void buckets()
    {
        QFETCH(UsageRange, range);
        QFETCH(QDate, bucket);
        const QDate day = range == UsageRange::Week ? QDate(2026, 11, 6) : QDate(2026, 10, 13);
        // The day itself has to be inside the period, or the test would find no point at all.
        QVERIFY(day.startOfDay() >= periodStart(range));
        // 2.5 for the input tokens and 10 for the output tokens. The second answer, a second
        // before midnight, must still join the first in one bucket of 12.5.
        write(folder(),
              chat({answer(QDateTime(day, QTime(9, 0)), u"gpt-4o"_s, 1'000'000, 0),
                    answer(QDateTime(day, QTime(23, 59, 59)), u"gpt-4o"_s, 0, 1'000'000)}));
        const UsageResult result = UsageStatsModel::computeUsage(queryFor(folder(), range, UsageGrouping::Model));
        QCOMPARE(result.points.size(), 1);
        QCOMPARE(result.points.first().bucketStart, bucket.startOfDay());
        QVERIFY(near(result.points.first().cost, 12.5));
        if (range == UsageRange::Month)
            QVERIFY(result.points.first().bucketStart < periodStart(range));
    }

    // Files are read by the name they are listed under, in either case, and one chat counts once.
    // Names that are not chats, and files that do not read, are left out and left as they are.
    void theFilesRead()
    {
        const QDateTime when = kNow.addSecs(-3600);
        const ChatThread lower = chat({answer(when, u"gpt-4o"_s, 1'000'000, 0)});
        write(folder(), lower, lower.id.toString(QUuid::WithoutBraces).toLower() + u".json"_s);
        // Stored under two names that differ only in letter case. Counted twice, o3 would cost 20
        // instead of 10.
        const ChatThread twice = chat({answer(when, u"o3"_s, 1'000'000, 0)});
        write(folder(), twice);
        write(folder(), twice, twice.id.toString(QUuid::WithoutBraces).toLower() + u".json"_s);
        // o1 would add 15 and lead the totals, so its absence shows that all three names were
        // passed over, including the one with a valid id but an upper-case extension.
        const ChatThread other = chat({answer(when, u"o1"_s, 1'000'000, 0)});
        write(folder(), other, u"notes.json"_s);
        write(folder(), other, u"index.json"_s);
        write(folder(), other, JsonObjectReader::uuidText(other.id) + u".JSON"_s);
        // The name is valid, so it is the cut-off content that keeps this file out.
        const QString broken = QDir(folder()).filePath(JsonObjectReader::uuidText(QUuid::createUuid()) + u".json"_s);
        TestFiles::write(broken, "{\"messages\": [");

        const UsageResult result
            = UsageStatsModel::computeUsage(queryFor(folder(), UsageRange::Week, UsageGrouping::Model));
        QCOMPARE(categoriesOf(result), (QStringList{u"o3"_s, u"gpt-4o"_s}));
        QVERIFY(near(result.total, 10 + 2.5));
        QCOMPARE(TestFiles::read(broken), QByteArray("{\"messages\": ["));
        // One file for gpt-4o, two for o3, three for o1 and the broken one. This needs a file
        // system that tells upper from lower case, as otherwise the two o3 names would be one
        // file.
        QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 7);
    }

    // A folder that does not exist is treated like one without chats: an empty result and no
    // error.
    void anUnreadableFolderGivesNothing()
    {
        const UsageResult result = UsageStatsModel::computeUsage(
            queryFor(folder() + u"/missing"_s, UsageRange::Month, UsageGrouping::Model));
        QVERIFY(result.points.isEmpty());
        QVERIFY(result.totals.isEmpty());
        QCOMPARE(result.total, 0.0);
        QVERIFY(!result.hasEstimated);
    }

    // Which messages count: answers with tokens, in the period, of a model with a price above 0.
    void theAnswersCounted()
    {
        const QDateTime when = kNow.addSecs(-3600);
        // Only the last answer adds anything, a million output tokens at 10. The others fail one
        // rule each: a question, no tokens, no price, and a negative cost that would otherwise
        // lower the total.
        write(folder(),
              chat({
                  question(when, 1'000'000),
                  answer(when, u"gpt-4o"_s, 0, 0),
                  answer(when, u"mistral-large"_s, 1'000'000, 0),
                  answer(when, u"gpt-4o"_s, -5, -5),
                  answer(when, u"gpt-4o"_s, 0, 1'000'000),
              }));
        const UsageResult result
            = UsageStatsModel::computeUsage(queryFor(folder(), UsageRange::Week, UsageGrouping::Model));
        QCOMPARE(categoriesOf(result), QStringList{u"gpt-4o"_s});
        QVERIFY(near(result.total, 10));
        QVERIFY(!result.hasEstimated);
    }

    // Each cost is the input price plus the output price. The rows fix the order of lookup: the
    // exact id, then the id without its date or suffix, then the longest prefix. Where two entries
    // could match, their prices differ, so the sum tells which one won.
    void prices_data()
    {
        QTest::addColumn<QJsonObject>("remote");
        QTest::addColumn<QString>("model");
        QTest::addColumn<double>("cost");  // of a million tokens each way
        const auto price = [](double in, double out) { return ModelPricing{in, out}.toJson(); };
        QTest::newRow("exact, before the normalised id")
            << QJsonObject{{u"acme-2-latest"_s, price(3, 3)}, {u"acme-2"_s, price(4, 4)}} << u"acme-2-latest"_s << 6.0;
        // acme-1-20 is the longer prefix and would give 18, but dropping the date leaves acme-1,
        // which wins with 1 + 1.
        QTest::newRow("normalised, before a longer prefix")
            << QJsonObject{{u"acme-1"_s, price(1, 1)}, {u"acme-1-20"_s, price(9, 9)}} << u"acme-1-2025"_s << 2.0;
        QTest::newRow("remote before built-in") << QJsonObject{{u"gpt-4o"_s, price(1, 1)}} << u"gpt-4o"_s << 2.0;
        QTest::newRow("built-in, normalised") << QJsonObject() << u"claude-sonnet-4-6-20260101"_s << 18.0;
        QTest::newRow("built-in, prefix") << QJsonObject() << u"gemini-2.5-flash-preview-05-20"_s << 2.8;
        QTest::newRow("longest prefix") << QJsonObject() << u"gpt-4o-2024-08-06"_s << 12.5;
        QTest::newRow("longest prefix wins over a shorter one") << QJsonObject() << u"o3-mini-high"_s << 5.5;
        // The remote gpt would give 200. The built-in gpt-4o-mini is the longer prefix and gives
        // 0.15 + 0.6, so being remote does not beat being longer.
        QTest::newRow("longest prefix across the tables")
            << QJsonObject{{u"gpt"_s, price(100, 100)}} << u"gpt-4o-mini-high"_s << 0.75;
        QTest::newRow("no price") << QJsonObject{{u""_s, price(1, 1)}} << u"mistral-large"_s << 0.0;
    }
    void prices()
    {
        QFETCH(QJsonObject, remote);
        QFETCH(QString, model);
        QFETCH(double, cost);
        auto table = std::make_shared<PricingTable>();
        // fromJson() returns something that may be empty and is dereferenced unchecked, so each
        // row must hold a price that parses.
        for (auto it = remote.constBegin(); it != remote.constEnd(); ++it)
            table->insert(it.key(), *ModelPricing::fromJson(it.value()));
        write(folder(), chat({answer(kNow, model, 1'000'000, 1'000'000)}));
        UsageQuery query = queryFor(folder(), UsageRange::Week, UsageGrouping::Model);
        query.remote = table;
        const UsageResult result = UsageStatsModel::computeUsage(query);
        QVERIFY2(near(result.total, cost), qPrintable(QString::number(result.total)));
        // A model without a price leaves no point at all, not a point of 0.
        QCOMPARE(result.points.size(), cost > 0 ? 1 : 0);
    }

    // An answer stored without its model is priced as the current model and flagged.
    void answersWithoutAModelAreEstimated_data()
    {
        QTest::addColumn<UsageGrouping>("grouping");
        QTest::addColumn<QString>("currentModel");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<bool>("estimated");
        // Priced as gpt-4o, the nameless answer costs 2.5 against 1 for claude-haiku-4-5, so it
        // comes first in both groupings.
        QTest::newRow("by model") << UsageGrouping::Model << u"gpt-4o"_s
                                  << QStringList{u"Unknown"_s, u"claude-haiku-4-5"_s} << true;
        QTest::newRow("by provider") << UsageGrouping::Provider << u"gpt-4o"_s
                                     << QStringList{u"OpenAI"_s, u"Anthropic"_s} << true;
        // Without a price for the current model the nameless answer drops out, and the flag stays
        // off because nothing in the sum is a guess.
        QTest::newRow("current model without a price")
            << UsageGrouping::Model << u"mistral"_s << QStringList{u"claude-haiku-4-5"_s} << false;
    }
    void answersWithoutAModelAreEstimated()
    {
        QFETCH(UsageGrouping, grouping);
        QFETCH(QString, currentModel);
        QFETCH(QStringList, categories);
        QFETCH(bool, estimated);
        write(folder(),
              chat({answer(kNow, std::nullopt, 1'000'000, 0), answer(kNow, u"claude-haiku-4-5"_s, 1'000'000, 0)}));
        const UsageResult result
            = UsageStatsModel::computeUsage(queryFor(folder(), UsageRange::Week, grouping, currentModel));
        QCOMPARE(categoriesOf(result), categories);
        QCOMPARE(result.hasEstimated, estimated);
    }

    void totalsAreSortedByCost()
    {
        // Written in an order that is neither rising nor falling in cost, and over two days, so
        // the expected order can only come from sorting the period's totals.
        write(folder(),
              chat({answer(kNow, u"gpt-4o-mini"_s, 0, 833'333),  // about 0.5
                    answer(kNow, u"claude-haiku-4-5"_s, 2'000'000, 0),
                    answer(kNow.addDays(-1), u"o3-mini"_s, 0, 227'273)}));  // about 1.0
        const UsageResult result
            = UsageStatsModel::computeUsage(queryFor(folder(), UsageRange::Week, UsageGrouping::Model));
        QCOMPARE(categoriesOf(result), (QStringList{u"claude-haiku-4-5"_s, u"o3-mini"_s, u"gpt-4o-mini"_s}));
        // The token counts are rounded, so the exact sum is 3.500001, too far from 3.5 for near().
        QVERIFY(std::abs(result.total - 3.5) < 1e-5);
    }

    // A second computation reads only the files changed since the first, and forgets removed ones.
    void theCacheReadsOnlyChangedFiles()
    {
        // Shared by all the computations below; this is what lets a later one know the files read
        // by an earlier one.
        const auto cache = std::make_shared<UsageFileCache>();
        UsageQuery query = queryFor(folder(), UsageRange::Week, UsageGrouping::Model);
        query.files = cache;
        // Kept, not passed straight on, so that it can grow and be written again under the same id
        // and path.
        ChatThread first = chat({answer(kNow, u"gpt-4o"_s, 1'000'000, 0)});
        const QString firstPath = write(folder(), first);
        const QString secondPath = write(folder(), chat({answer(kNow, u"o3"_s, 1'000'000, 0)}));
        QVERIFY(near(UsageStatsModel::computeUsage(query).total, 12.5));
        QCOMPARE(cache->lastReadCount(), 2);
        // Same total without opening a file, so the sums come from what the cache holds.
        QVERIFY(near(UsageStatsModel::computeUsage(query).total, 12.5));
        QCOMPARE(cache->lastReadCount(), 0);

        first.messages << answer(kNow, u"gpt-4o"_s, 1'000'000, 0);
        write(folder(), first);
        QFile file(firstPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The rewrite may fall into the same clock tick as the first write, so the time is pushed
        // 5 seconds ahead to make the change visible.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(QFile::remove(secondPath));
        // Two gpt-4o answers at 2.5. The 10 of the removed o3 file must be gone, although the
        // cache had read it.
        QVERIFY(near(UsageStatsModel::computeUsage(query).total, 5));
        QCOMPARE(cache->lastReadCount(), 1);
    }

    // Some names are recognised by how they start, others by a part anywhere in them, such as
    // llama or kimi after a slash. What matches neither, including the empty name, is Other.
    void providerCategory_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("provider");
        QTest::newRow("letter case ignored") << u"Claude-Opus"_s << u"Anthropic"_s;
        QTest::newRow("gpt") << u"gpt-4o"_s << u"OpenAI"_s;
        QTest::newRow("o1") << u"o1-pro"_s << u"OpenAI"_s;
        QTest::newRow("o3") << u"o3"_s << u"OpenAI"_s;
        QTest::newRow("o4") << u"o4-mini"_s << u"OpenAI"_s;
        QTest::newRow("chatgpt") << u"chatgpt-4o-latest"_s << u"OpenAI"_s;
        QTest::newRow("gemini") << u"gemini-2.5-pro"_s << u"Gemini"_s;
        QTest::newRow("grok") << u"grok-4"_s << u"xAI"_s;
        QTest::newRow("llama anywhere") << u"meta-llama/llama-4"_s << u"Groq"_s;
        QTest::newRow("a local llama") << u"llama3.2"_s << u"Groq"_s;
        QTest::newRow("mixtral") << u"mixtral-8x7b-32768"_s << u"Groq"_s;
        QTest::newRow("gemma, not gemini") << u"gemma2-9b-it"_s << u"Groq"_s;
        QTest::newRow("qwen") << u"qwen3:8b"_s << u"Groq"_s;
        QTest::newRow("deepseek") << u"deepseek-r1"_s << u"Groq"_s;
        QTest::newRow("kimi") << u"moonshotai/kimi-k2"_s << u"Groq"_s;
        // Both kinds of rule match this name, so the result depends on testing the beginnings
        // first.
        QTest::newRow("a prefix rule before contains") << u"claude-llama"_s << u"Anthropic"_s;
        QTest::newRow("o5 is no OpenAI prefix") << u"o5"_s << u"Other"_s;
        QTest::newRow("mistral") << u"mistral"_s << u"Other"_s;
        QTest::newRow("empty") << QString() << u"Other"_s;
    }
    void providerCategory()
    {
        QFETCH(QString, model);
        QFETCH(QString, provider);
        QCOMPARE(UsageStatsModel::providerCategory(model), provider);
    }

    // The number of decimals depends on the size: four below 0.01, three below 1, two from there
    // on, and two for exactly 0. Negative amounts are below 0.01 too, which is why -2.5 gets four.
    void formatCost_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << u"$0.00"_s;
        // Compares equal to 0 and must not show a minus sign.
        QTest::newRow("negative zero") << -0.0 << u"$0.00"_s;
        QTest::newRow("below a cent") << 0.004 << u"$0.0040"_s;
        QTest::newRow("a fraction of a cent") << 0.0042 << u"$0.0042"_s;
        QTest::newRow("negative") << -2.5 << u"$-2.5000"_s;
        QTest::newRow("a cent") << 0.01 << u"$0.010"_s;
        QTest::newRow("below a dollar") << 0.5 << u"$0.500"_s;
        QTest::newRow("a dollar") << 1.0 << u"$1.00"_s;
        QTest::newRow("dollars") << 12.5 << u"$12.50"_s;
        QTest::newRow("no grouping") << 1234.5 << u"$1234.50"_s;
    }
    void formatCost()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        // A default-constructed QLocale is a copy of the current default, kept here to be put back
        // at the end.
        const QLocale before;
        // German would write 12,50, so the expected points show that the format ignores the
        // default locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(UsageStatsModel::formatCost(amount), text);
        QLocale::setDefault(before);
    }

    // Only the newest load publishes, and only it ends the loading.
    void aSupersededLoadNeverPublishes()
    {
        // load() takes no time from the caller, so the answers are placed relative to the real
        // clock instead of kNow.
        const QDateTime now = QDateTime::currentDateTime();
        write(folder(),
              chat({answer(now.addSecs(-3600), u"gpt-4o"_s, 1'000'000, 0),
                    answer(now.addDays(-20), u"o3"_s, 1'000'000, 0)}));
        UsageStatsModel model;
        model.setThreadsFolder(folder());
        model.setFileCache(std::make_shared<UsageFileCache>());
        // The spies are in place before the first load, so that no signal is missed.
        QSignalSpy results(&model, &UsageStatsModel::resultChanged);
        QSignalSpy loading(&model, &UsageStatsModel::isLoadingChanged);
        // No event loop runs between the three calls, so the first two are superseded before they
        // can deliver anything.
        model.load(UsageRange::Week, UsageGrouping::Model, QString());
        model.load(UsageRange::Month, UsageGrouping::Model, QString());
        model.load(UsageRange::Week, UsageGrouping::Model, QString());
        QVERIFY(model.isLoading());
        QTRY_VERIFY(!model.isLoading());
        // Leaves the superseded loads time to finish, so that a late result would still be caught
        // by the counts below.
        QTest::qWait(200);
        QCOMPARE(results.size(), 1);
        // Once for the start and once for the end; the second and third load begin while loading
        // is already on and change nothing.
        QCOMPARE(loading.size(), 2);
        QVERIFY(near(model.total(), 2.5));
        QCOMPARE(model.resultRange(), UsageRange::Week);
    }
};

QTEST_GUILESS_MAIN(TestUsageStats)
#include "tst_usagestats.moc"
