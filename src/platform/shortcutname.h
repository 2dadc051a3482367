#pragma once

#include "keycombination.h"

#include <QString>

#include <optional>

// A named shortcut of the global shortcut service: its raw text identifies it; the default combination
// applies until the user records another one or clears it.
class ShortcutName {
public:
    explicit ShortcutName(QString rawValue, std::optional<KeyCombination> defaultCombination = std::nullopt);

    const QString &rawValue() const
    {
        return m_rawValue;
    }
    const std::optional<KeyCombination> &defaultCombination() const
    {
        return m_default;
    }

    friend bool operator==(const ShortcutName &a, const ShortcutName &b)
    {
        return a.m_rawValue == b.m_rawValue;
    }

private:
    QString m_rawValue;
    std::optional<KeyCombination> m_default;
};
