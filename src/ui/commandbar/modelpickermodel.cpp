/*
 * Flattens the model sections into a list of rows for QML and writes the user's choice back to the
 * settings. Each row holds only two indexes, one into the sections and one into that section's
 * models, so rows and sections must be replaced together, which rebuild() does. Signals of the
 * settings store lead to rebuild(), also after a choice made here.
 */
#include "modelpickermodel.h"

#include "providersettings.h"

#include <algorithm>

ModelPickerModel::ModelPickerModel(QObject *parent) : QAbstractListModel(parent) {}

void ModelPickerModel::setStore(SettingsStore *store)
{
    if (m_store == store)
        return;
    // The connections are kept one by one so that exactly those made here are cut. Otherwise the
    // former store would go on triggering rebuilds.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_store = store;
    if (store) {
        // Everything the sections are made of: each backend's key, list and chosen model, and
        // which backend is selected.
        m_connections << connect(store, &SettingsStore::selectedBackendChanged, this, &ModelPickerModel::rebuild)
                      << connect(store, &SettingsStore::currentModelChanged, this,
                                 &ModelPickerModel::currentModelChanged);
        for (AIBackend backend : allAIBackends()) {
            const ProviderSettings &settings = ProviderSettings::of(backend);
            for (const ProviderSettings::Signal signal :
                 {settings.keyChanged, settings.modelChanged, settings.availableModelsChanged}) {
                // An entry can be empty for a backend, and then there is nothing to connect.
                if (signal)
                    m_connections << connect(store, signal, this, &ModelPickerModel::rebuild);
            }
        }
    }
    // Also runs without a store, which empties the list.
    rebuild();
    Q_EMIT storeChanged();
    Q_EMIT currentModelChanged();
}

QString ModelPickerModel::currentModel() const
{
    return m_store ? m_store->currentModel() : QString();
}

int ModelPickerModel::modelCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Row &row) { return row.model >= 0; }));
}

int ModelPickerModel::listHeight() const
{
    // Two sections with five models in total give 64 + 140 + 16 = 220; three sections of eight
    // models would need 784 and are held at 420.
    return std::min(maximumHeight, titleHeight * groupCount() + rowHeight * modelCount() + 16);
}

void ModelPickerModel::rebuild()
{
    // Sections and rows change only inside the reset, so views do not read new rows against old
    // sections. rowsRebuilt follows the end of the reset, when the counts are final.
    beginResetModel();
    m_groups = m_store ? modelGroups(*m_store) : QList<ModelGroup>();
    m_selectedBackend = m_store ? m_store->selectedBackend() : AIBackend::ollama;
    m_rows.clear();
    for (int group = 0; group < m_groups.size(); ++group) {
        // Sections with two models and none give the rows (0,-1), (0,0), (0,1), (1,-1): an empty
        // section still shows its title.
        m_rows.append({group, -1});
        for (int model = 0; model < m_groups.at(group).models.size(); ++model)
            m_rows.append({group, model});
    }
    endResetModel();
    Q_EMIT rowsRebuilt();
}

int ModelPickerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ModelPickerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    const ModelGroup &group = m_groups.at(row.group);
    switch (role) {
    case IsTitleRole:
        return row.model < 0;
    case TextRole:
        return row.model < 0 ? group.id : group.models.at(row.model);
    case IsSelectedRole:
        // Each section has a chosen model of its own, so the backend must match too; otherwise
        // several rows could appear selected.
        return row.model >= 0 && m_selectedBackend == group.backend
            && group.selectedModel == group.models.at(row.model);
    }
    return {};
}

QHash<int, QByteArray> ModelPickerModel::roleNames() const
{
    return {{IsTitleRole, "isTitle"}, {TextRole, "text"}, {IsSelectedRole, "isSelected"}};
}

bool ModelPickerModel::choose(int row)
{
    if (!m_store || row < 0 || row >= m_rows.size() || m_rows.at(row).model < 0)
        return false;
    // Copies: the first assignment rebuilds the rows.
    const ModelGroup group = m_groups.at(m_rows.at(row).group);
    const QString model = group.models.at(m_rows.at(row).model);
    m_store->setSelectedBackend(group.backend);
    m_store->setModel(group.backend, model);
    return true;
}
