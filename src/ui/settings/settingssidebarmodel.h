#pragma once

#include "labslistmodel.h"
#include "settingssection.h"

#include <QList>
#include <QtQmlIntegration>

// The rows of the settings sidebar: the sections the opt-in features of `labs` allow, in sidebar
// order, rebuilt at once whenever a feature is switched. Roles: section (a SettingsSection value),
// title, iconName.
class SettingsSidebarModel : public LabsListModel {
    Q_OBJECT
    QML_ELEMENT

public:
    enum Role { SectionRole = Qt::UserRole + 1, TitleRole, IconRole };

    explicit SettingsSidebarModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    void followLabs() override;

private:
    QList<SettingsSection> m_sections;
};
