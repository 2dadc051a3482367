/*
 * Mirrors the store's tools without keeping a copy: rows are read from the store on demand, and
 * switching or deleting goes straight to it. The store's change signal then comes back as a model
 * reset, which refreshes the views. Editors are opened on copies, so an edit shows here only after
 * it has been saved.
 */
#include "customtoollist.h"

#include "customtoolstore.h"

CustomToolList::CustomToolList(QObject *parent) : QAbstractListModel(parent) {}

void CustomToolList::setStore(CustomToolStore *store)
{
    if (m_store == store)
        return;
    beginResetModel();
    // Without this the previous store would keep resetting the model after being replaced. On the
    // first call the connection is empty and nothing is disconnected.
    disconnect(m_connection);
    m_store = store;
    if (store) {
        m_connection = connect(store, &CustomToolStore::specsChanged, this, [this] {
            beginResetModel();
            endResetModel();
            Q_EMIT countChanged();
        });
    }
    endResetModel();
    Q_EMIT storeChanged();
    Q_EMIT countChanged();
}

int CustomToolList::rowCount(const QModelIndex &parent) const
{
    // The guarded pointer turns null if the store is destroyed, and the list then counts as empty.
    return parent.isValid() || !m_store ? 0 : int(m_store->specs().size());
}

QVariant CustomToolList::data(const QModelIndex &index, int role) const
{
    if (!m_store || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CustomToolSpec &spec = m_store->specs().at(index.row());
    switch (role) {
    case IdRole:
        return spec.id.toString(QUuid::WithoutBraces);
    case NameRole:
        return spec.name;
    case DescriptionRole:
        return spec.description;
    case MethodRole:
        return CustomToolSpec::rawValue(spec.method);
    case EnabledRole:
        return spec.enabled;
    default:
        return {};
    }
}

QHash<int, QByteArray> CustomToolList::roleNames() const
{
    return {{IdRole, "toolId"},
            {NameRole, "name"},
            {DescriptionRole, "description"},
            {MethodRole, "method"},
            {EnabledRole, "toolEnabled"}};
}

void CustomToolList::setEnabled(const QString &id, bool enabled)
{
    if (m_store)
        m_store->setEnabled(enabled, QUuid(id));
}

void CustomToolList::remove(const QString &id)
{
    if (m_store)
        m_store->remove(QUuid(id));
}

CustomToolEditor *CustomToolList::addTool()
{
    return m_store ? open(CustomToolEditor::freshSpec()) : nullptr;
}

CustomToolEditor *CustomToolList::editTool(const QString &id)
{
    if (!m_store)
        return nullptr;
    const QUuid uuid(id);
    for (const CustomToolSpec &spec : m_store->specs()) {
        // The reference into the store's list is used only until the editor has taken its own
        // copy.
        if (spec.id == uuid)
            return open(spec);
    }
    return nullptr;
}

CustomToolEditor *CustomToolList::open(const CustomToolSpec &spec)
{
    // Callers check m_store first, as it is dereferenced here. The parent also keeps the QML
    // engine from garbage-collecting the returned editor.
    return new CustomToolEditor(*m_store, spec, this);
}
