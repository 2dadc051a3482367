/*
 * Keeps the raw text and optional default combination exactly as given.
 */
#include "shortcutname.h"

#include <utility>

ShortcutName::ShortcutName(QString rawValue, std::optional<KeyCombination> defaultCombination)
    : m_rawValue(std::move(rawValue)), m_default(defaultCombination)
{}
