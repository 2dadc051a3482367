/*
 * Rows come from Labs::allFeatures() and not from the `labs` object, so titles show even without
 * one, and a change of the set refreshes switchedOn alone.
 */
#include "labsfeaturemodel.h"

LabsFeatureModel::LabsFeatureModel(QObject *parent) : LabsListModel(parent) {}

void LabsFeatureModel::followLabs()
{
    // With no rows there is no last index to name, so nothing is announced.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SwitchedOnRole});
}

int LabsFeatureModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Labs::allFeatures().size());
}

QVariant LabsFeatureModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Labs::Feature feature = Labs::allFeatures().at(index.row());
    switch (role) {
    case FeatureRole:
        return int(feature);
    case TitleRole:
        return Labs::title(feature);
    case DetailRole:
        return Labs::description(feature);
    case SwitchedOnRole:
        // Without a labs object, every feature reads as off.
        return labs() && labs()->isEnabled(feature);
    }
    return {};
}

QHash<int, QByteArray> LabsFeatureModel::roleNames() const
{
    return {{FeatureRole, "feature"}, {TitleRole, "title"}, {DetailRole, "detail"}, {SwitchedOnRole, "switchedOn"}};
}
