/*
 * Caches the list of visible settings sections and answers each role by looking the section up in
 * the section table. followLabs is the one place that replaces the cache, and it does so between
 * the model reset signals so that attached views reread their rows.
 */
#include "settingssidebarmodel.h"

#include "settingssectiontable.h"

SettingsSidebarModel::SettingsSidebarModel(QObject *parent) : LabsListModel(parent)
{
    followLabs();
}

void SettingsSidebarModel::followLabs()
{
    const QList<SettingsSection> sections
        = SettingsSectionTable::visibleSections(labs() ? labs()->enabled() : QSet<QString>());
    // An unchanged list skips the reset, which would make views rebuild their delegates for
    // nothing.
    if (sections == m_sections)
        return;
    beginResetModel();
    m_sections = sections;
    endResetModel();
}

int SettingsSidebarModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sections.size());
}

QVariant SettingsSidebarModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SettingsSection section = m_sections.at(index.row());
    switch (role) {
    case SectionRole:
        return int(section);
    case TitleRole:
        return SettingsSectionTable::title(section);
    case IconRole:
        return SettingsSectionTable::icon(section);
    }
    return {};
}

QHash<int, QByteArray> SettingsSidebarModel::roleNames() const
{
    return {{SectionRole, "section"}, {TitleRole, "title"}, {IconRole, "iconName"}};
}
