#pragma once

#include <QList>
#include <QString>
#include <optional>

// The kind of a memory, stored as its raw value.
enum class MemoryCategory { Preference, Fact, Instruction, Context };

namespace MemoryCategories {
const QList<MemoryCategory> &allCases();
QString rawValue(MemoryCategory category);
QString displayName(MemoryCategory category);
// Exactly the four raw values, case-sensitively; anything else is none.
std::optional<MemoryCategory> fromRawValue(const QString &text);
}  // namespace MemoryCategories
