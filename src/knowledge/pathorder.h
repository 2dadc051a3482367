#pragma once

#include <QString>

// How the knowledge code orders names.
namespace PathOrder {
// By Unicode scalar values: UTF-16 code units would put characters beyond U+FFFF before U+E000.
bool beforeByCodePoint(const QString &a, const QString &b);
}  // namespace PathOrder
