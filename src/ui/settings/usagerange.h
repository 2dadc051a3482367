#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The period of the usage page: today and the days before it, in calendar days. In QML:
// UsageRange.Week and UsageRange.Month.
namespace UsageRanges {
Q_NAMESPACE
QML_NAMED_ELEMENT(UsageRange)

enum class Range {
    Week,  // 7 days, one bar per day
    Month,  // 30 days, one bar per calendar week
};
Q_ENUM_NS(Range)
}  // namespace UsageRanges

using UsageRange = UsageRanges::Range;
