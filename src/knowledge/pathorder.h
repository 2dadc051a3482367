#pragma once

#include <QString>

// How the knowledge code orders names and places paths.
namespace PathOrder {
// By Unicode scalar values: UTF-16 code units would put characters beyond U+FFFF before U+E000.
bool beforeByCodePoint(const QString &a, const QString &b);
// Whether `path` is `folder` or lies below it, by whole path components.
bool isWithin(const QString &path, const QString &folder);
}  // namespace PathOrder
