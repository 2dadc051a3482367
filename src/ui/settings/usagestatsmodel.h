#pragma once

#include "modelpricing.h"
#include "usagefilecache.h"
#include "usagegrouping.h"
#include "usagepoint.h"
#include "usagerange.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QtQmlIntegration>

#include <memory>

// What one computation of the usage statistics works from. Everything it depends on is here, so
// a test can give it any folder, moment, locale and prices.
struct UsageQuery {
    UsageRange range = UsageRange::Week;
    UsageGrouping grouping = UsageGrouping::Model;
    QString currentModel;  // prices the answers stored without their model
    QString threadsFolder;
    QDateTime now;  // the period ends today, local time, and has no end bound
    QLocale locale;  // its first weekday starts the weeks
    std::shared_ptr<const PricingTable> remote;  // none: the built-in table alone
    std::shared_ptr<UsageFileCache> files;  // none: every file is read afresh
};

struct UsageResult {
    UsageRange range = UsageRange::Week;  // the buckets' unit
    QList<UsagePoint> points;
    QList<UsageTotal> totals;  // by cost, highest first
    bool hasEstimated = false;
    double total = 0;
};

// The usage page's statistics: what the stored answers of the last 7 or 30 days cost, by day or
// by week, by model or by provider. A load computes off the GUI thread from the chat files and
// publishes here; only the newest load publishes, and it alone ends the loading. GUI thread.
class UsageStatsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the usage page")
    Q_PROPERTY(double total READ total NOTIFY resultChanged)
    Q_PROPERTY(bool hasPoints READ hasPoints NOTIFY resultChanged)
    Q_PROPERTY(bool hasEstimated READ hasEstimated NOTIFY resultChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    explicit UsageStatsModel(QObject *parent = nullptr);
    ~UsageStatsModel() override;

    const QList<UsagePoint> &points() const
    {
        return m_result.points;
    }
    const QList<UsageTotal> &totals() const
    {
        return m_result.totals;
    }
    double total() const
    {
        return m_result.total;
    }
    bool hasPoints() const
    {
        return !m_result.points.isEmpty();
    }
    bool hasEstimated() const
    {
        return m_result.hasEstimated;
    }
    bool isLoading() const
    {
        return m_isLoading;
    }
    // The unit of the published points' buckets.
    UsageRange resultRange() const
    {
        return m_result.range;
    }

    // Returns at once; the result follows on the GUI thread unless a later load supersedes it.
    void load(UsageRange range, UsageGrouping grouping, const QString &currentModel);

    // Where the loads read; the application's threads folder and shared cache unless set.
    void setThreadsFolder(const QString &folder);
    void setFileCache(std::shared_ptr<UsageFileCache> files);

    static UsageResult computeUsage(const UsageQuery &query);
    // The provider a model id belongs to, from the first letters of the id.
    static QString providerCategory(const QString &model);
    // Every amount of the page: "$0.00", four decimals below a cent, three below a dollar, else
    // two; never localised.
    Q_INVOKABLE static QString formatCost(double amount);
    // The first day of the bucket a day falls in: the day itself, or the first day of its
    // calendar week.
    static QDate bucketOf(UsageRange range, const QDate &day, Qt::DayOfWeek firstDayOfWeek);
    // The text of each period, which is also what its segment reads.
    static QString rangeRawValue(UsageRange range);
    static QString groupingRawValue(UsageGrouping grouping);

Q_SIGNALS:
    // The points, totals, total and estimate flag were replaced.
    void resultChanged();
    void isLoadingChanged();

private:
    void publish(UsageResult result);

    UsageResult m_result;
    bool m_isLoading = false;
    quint64 m_generation = 0;
    QString m_threadsFolder;
    std::shared_ptr<UsageFileCache> m_files;
};
