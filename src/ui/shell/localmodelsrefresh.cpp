/*
 * Requests a new model listing when the store or the active flag really changes and both are then
 * set, so the two properties may arrive in either order.
 */
#include "localmodelsrefresh.h"

LocalModelsRefresh::LocalModelsRefresh(QObject *parent) : QObject(parent) {}

void LocalModelsRefresh::setStore(SettingsStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    Q_EMIT storeChanged();
    refreshIfActive();
}

void LocalModelsRefresh::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    refreshIfActive();
}

void LocalModelsRefresh::refreshIfActive()
{
    if (m_active && m_store)
        m_store->refreshOllamaModels();
}
