/*
 * Describes the settings sections in one table, from which titles, icons, the lookup by title and
 * the list of visible sections are all derived. A row may name a Labs feature that gates it. The
 * order of the rows is also the order in which visible sections are returned, so moving a row
 * moves its section there.
 */
#include "settingssectiontable.h"

#include <algorithm>

// The table is built on the first call and lives until the program ends, so references and entry
// pointers into it stay valid.
const QList<SettingsSectionTable::Entry> &SettingsSectionTable::all()
{
    using Feature = Labs::Feature;
    // The last column decides visibility: std::nullopt means shown regardless of Labs, a feature
    // means shown only while that feature is enabled.
    static const QList<Entry> table{
        {SettingsSection::General, QStringLiteral("General"), QStringLiteral("settings"), std::nullopt},
        {SettingsSection::Ai, QStringLiteral("AI"), QStringLiteral("sparkles"), std::nullopt},
        {SettingsSection::Usage, QStringLiteral("Usage"), QStringLiteral("chart-column"), Feature::usage},
        {SettingsSection::Tools, QStringLiteral("Tools"), QStringLiteral("wrench"), std::nullopt},
        {SettingsSection::Memory, QStringLiteral("Memory"), QStringLiteral("brain"), std::nullopt},
        {SettingsSection::Knowledge, QStringLiteral("Knowledge"), QStringLiteral("file-search"), std::nullopt},
        {SettingsSection::Skills, QStringLiteral("Skills"), QStringLiteral("wand-sparkles"), Feature::skills},
        {SettingsSection::Shortcuts, QStringLiteral("Shortcuts"), QStringLiteral("keyboard"), std::nullopt},
        {SettingsSection::Company, QStringLiteral("Company"), QStringLiteral("building-2"), Feature::company},
        {SettingsSection::Labs, QStringLiteral("Labs"), QStringLiteral("flask-conical"), std::nullopt},
    };
    return table;
}

namespace {
const SettingsSectionTable::Entry *entryFor(SettingsSection section)
{
    const QList<SettingsSectionTable::Entry> &table = SettingsSectionTable::all();
    const auto found = std::find_if(table.cbegin(), table.cend(),
                                    [section](const SettingsSectionTable::Entry &e) { return e.section == section; });
    // Null for a value without a row, which can happen because callers may cast a plain number to
    // SettingsSection; title() and icon() turn it into an empty string.
    return found == table.cend() ? nullptr : &*found;
}
}  // namespace

QString SettingsSectionTable::title(SettingsSection section)
{
    const Entry *entry = entryFor(section);
    return entry ? entry->title : QString();
}

QString SettingsSectionTable::icon(SettingsSection section)
{
    const Entry *entry = entryFor(section);
    return entry ? entry->icon : QString();
}

std::optional<SettingsSection> SettingsSectionTable::fromTitle(const QString &title)
{
    for (const Entry &entry : all()) {
        // The match is exact and case-sensitive: "AI" finds its section, "ai" finds none.
        if (entry.title == title)
            return entry.section;
    }
    return std::nullopt;
}

QList<SettingsSection> SettingsSectionTable::visibleSections(const QSet<QString> &enabled)
{
    QList<SettingsSection> sections;
    for (const Entry &entry : all()) {
        // The set holds raw feature values, not section titles. With an empty set the three gated
        // rows, Usage, Skills and Company, drop out and seven of the ten remain.
        if (!entry.feature || enabled.contains(Labs::rawValue(*entry.feature)))
            sections << entry.section;
    }
    return sections;
}
