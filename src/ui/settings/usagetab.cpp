/*
 * Keeps the page's period and grouping and turns each real change of either into a new load of the
 * statistics model. The setters store the value and emit before reloading, so the load already
 * works from the new choice. Replacing the settings store loads nothing by itself; the next reload
 * asks the new one for its model.
 */
#include "usagetab.h"

#include "aiservice.h"

UsageTab::UsageTab(QObject *parent) : QObject(parent), m_model(new UsageStatsModel(this)), m_chart(new UsageChart(this))
{
    m_chart->setModel(m_model);
}

void UsageTab::setSettingsStore(SettingsStore *store)
{
    if (store == m_settingsStore)
        return;
    m_settingsStore = store;
    Q_EMIT settingsStoreChanged();
}

void UsageTab::setRange(UsageRange range)
{
    if (range == m_range)
        return;
    m_range = range;
    Q_EMIT rangeChanged();
    reload();
}

void UsageTab::setGrouping(UsageGrouping grouping)
{
    if (grouping == m_grouping)
        return;
    m_grouping = grouping;
    Q_EMIT groupingChanged();
    reload();
}

QStringList UsageTab::rangeLabels()
{
    return {UsageStatsModel::rangeRawValue(UsageRange::Week), UsageStatsModel::rangeRawValue(UsageRange::Month)};
}

QStringList UsageTab::groupingLabels()
{
    QStringList labels;
    for (const UsageGrouping grouping : {UsageGrouping::Model, UsageGrouping::Provider})
        labels << QStringLiteral("By ") + UsageStatsModel::groupingRawValue(grouping);
    return labels;
}

void UsageTab::reload()
{
    // The client is made only to name its model, then dropped.
    const AIServicePtr service = m_settingsStore ? m_settingsStore->makeService() : nullptr;
    // Without a store or a service the model name is empty, and the load still runs.
    m_model->load(m_range, m_grouping, service ? service->modelName() : QString());
}
