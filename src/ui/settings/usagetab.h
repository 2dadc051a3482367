#pragma once

#include "settingsstore.h"
#include "usagechart.h"
#include "usagegrouping.h"
#include "usagerange.h"
#include "usagestatsmodel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQmlIntegration>

// The state of the usage page: the period and the grouping chosen, the statistics it owns and
// what its chart draws of them. It loads when the page asks (each time it comes on screen) and
// after every change of period or grouping, pricing the answers stored without their model as the
// model of the backend chosen now. GUI thread.
class UsageTab : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        SettingsStore *settingsStore READ settingsStore WRITE setSettingsStore NOTIFY settingsStoreChanged REQUIRED)
    Q_PROPERTY(UsageRanges::Range range READ range WRITE setRange NOTIFY rangeChanged)
    Q_PROPERTY(UsageGroupings::Grouping grouping READ grouping WRITE setGrouping NOTIFY groupingChanged)
    Q_PROPERTY(UsageStatsModel *model READ model CONSTANT)
    Q_PROPERTY(UsageChart *chart READ chart CONSTANT)
    // The segments' texts, in the order of the enumerations.
    Q_PROPERTY(QStringList rangeLabels READ rangeLabels CONSTANT)
    Q_PROPERTY(QStringList groupingLabels READ groupingLabels CONSTANT)

public:
    explicit UsageTab(QObject *parent = nullptr);

    SettingsStore *settingsStore() const
    {
        return m_settingsStore;
    }
    void setSettingsStore(SettingsStore *store);
    UsageRange range() const
    {
        return m_range;
    }
    void setRange(UsageRange range);
    UsageGrouping grouping() const
    {
        return m_grouping;
    }
    void setGrouping(UsageGrouping grouping);
    UsageStatsModel *model() const
    {
        return m_model;
    }
    UsageChart *chart() const
    {
        return m_chart;
    }
    static QStringList rangeLabels();
    static QStringList groupingLabels();

    Q_INVOKABLE void reload();

Q_SIGNALS:
    void settingsStoreChanged();
    void rangeChanged();
    void groupingChanged();

private:
    QPointer<SettingsStore> m_settingsStore;
    UsageRange m_range = UsageRange::Week;
    UsageGrouping m_grouping = UsageGrouping::Model;
    UsageStatsModel *m_model;  // a child
    UsageChart *m_chart;  // a child
};
