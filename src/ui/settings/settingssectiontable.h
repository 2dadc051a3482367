#pragma once

#include "labs.h"
#include "settingssection.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The settings sections in the order of the sidebar, each with its title (the section's raw value),
// its icon from the bundled set, and the opt-in feature without which it gets no sidebar row.
class SettingsSectionTable {
public:
    struct Entry {
        SettingsSection section;
        QString title;
        QString icon;
        std::optional<Labs::Feature> feature;
    };

    static const QList<Entry> &all();
    static QString title(SettingsSection section);
    static QString icon(SettingsSection section);
    // Exactly the ten titles, case-sensitively; none for any other text.
    static std::optional<SettingsSection> fromTitle(const QString &title);
    // The sections with a sidebar row when `enabled` holds these feature names, in sidebar order.
    static QList<SettingsSection> visibleSections(const QSet<QString> &enabled);
};
