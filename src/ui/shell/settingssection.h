#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The sections of the settings screen, in the order of its sidebar. In QML: SettingsSection.General
// and so on.
namespace SettingsSections {
Q_NAMESPACE
QML_NAMED_ELEMENT(SettingsSection)

enum class Section {
    General,
    Ai,
    Usage,
    Tools,
    Memory,
    Knowledge,
    Skills,
    Shortcuts,
    Company,
    Labs,
};
Q_ENUM_NS(Section)
}  // namespace SettingsSections

using SettingsSection = SettingsSections::Section;
