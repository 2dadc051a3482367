/*
 * Maps each memory category to the lower-case text that is stored and to the capitalised name that
 * is shown, and finds a category again from its stored text. The reverse lookup walks allCases and
 * compares rawValue, so a new category has to be added to the list as well as to both switches.
 */
#include "memorycategory.h"

namespace MemoryCategories {

// A category missing here could still be written by rawValue but would be refused by fromRawValue.
const QList<MemoryCategory> &allCases()
{
    static const QList<MemoryCategory> cases{MemoryCategory::Preference, MemoryCategory::Fact,
                                             MemoryCategory::Instruction, MemoryCategory::Context};
    return cases;
}

QString rawValue(MemoryCategory category)
{
    switch (category) {
    case MemoryCategory::Preference:
        return QStringLiteral("preference");
    case MemoryCategory::Fact:
        return QStringLiteral("fact");
    case MemoryCategory::Instruction:
        return QStringLiteral("instruction");
    case MemoryCategory::Context:
        return QStringLiteral("context");
    }
    return {};
}

// For display only: "Fact" does not read back through fromRawValue, which accepts "fact".
QString displayName(MemoryCategory category)
{
    switch (category) {
    case MemoryCategory::Preference:
        return QStringLiteral("Preference");
    case MemoryCategory::Fact:
        return QStringLiteral("Fact");
    case MemoryCategory::Instruction:
        return QStringLiteral("Instruction");
    case MemoryCategory::Context:
        return QStringLiteral("Context");
    }
    return {};
}

std::optional<MemoryCategory> fromRawValue(const QString &text)
{
    for (MemoryCategory category : allCases()) {
        if (rawValue(category) == text)
            return category;
    }
    return std::nullopt;
}

}  // namespace MemoryCategories
