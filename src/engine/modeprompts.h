#pragma once

#include <QString>

// The fixed texts of the four working modes. Each replaces the whole normal system prompt;
// only the memories follow it.
namespace ModePrompts {
const QString &planning();
const QString &brainstorming();
const QString &explore();
const QString &verify();
}  // namespace ModePrompts
