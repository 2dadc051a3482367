#pragma once

#include <QString>

// Orders the versions an update feed names: dotted numbers compare by value with missing parts
// as zero ("1.2" equals "1.2.0", "1.10" follows "1.9"), and a pre-release ("1.2b1", "1.2-rc.2")
// comes before its release; pre-releases compare by their numbers and words in turn.
namespace UpdateVersion {
// Negative, zero or positive, as `a` is older than, the same as or newer than `b`.
int compare(const QString &a, const QString &b);
}  // namespace UpdateVersion
