#pragma once

#include <QString>

// Orders version texts numerically: runs of digits compare by value ("0.40.0" after "0.9.0",
// "0.100.0" after "0.40.0"); a text that is a prefix of the other comes first.
namespace VersionOrder {
// Negative, zero or positive, as `a` comes before, with or after `b`.
int compare(const QString &a, const QString &b);
bool isAtLeast(const QString &version, const QString &minimum);
}  // namespace VersionOrder
