#pragma once

#include <QString>

// The login item: an XDG autostart entry, $XDG_CONFIG_HOME/autostart/velnora.desktop. Enabled
// means the file is there and does not say Hidden=true.
class AutostartEntry {
public:
    static QString filePath();
    static bool isEnabled();
    // Writes the entry for this program, or removes it; false when that failed.
    static bool setEnabled(bool enabled);
    // A program path as the value of a desktop entry's Exec key, quoted where needed.
    static QString execValue(const QString &program);
};
