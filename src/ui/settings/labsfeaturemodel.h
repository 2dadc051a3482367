#pragma once

#include "labslistmodel.h"

#include <QtQmlIntegration>

// One row per opt-in feature of `labs`, in the order of Labs.Feature whatever is switched on.
// Roles: feature (a Labs.Feature value), title, detail (the feature's description) and switchedOn,
// which follows every change of the set.
class LabsFeatureModel : public LabsListModel {
    Q_OBJECT
    QML_ELEMENT

public:
    enum Role { FeatureRole = Qt::UserRole + 1, TitleRole, DetailRole, SwitchedOnRole };

    explicit LabsFeatureModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    void followLabs() override;
};
