#pragma once

#include <QDateTime>
#include <QString>

// How long ago something happened, in words: "now", "5 minutes ago", "yesterday", "last week",
// "3 months ago"; a time ahead (a clock set back) reads "in 2 hours", "tomorrow" and so on.
namespace RelativeDate {
QString text(const QDateTime &when, const QDateTime &now);
// How often a shown text is brought up to date.
inline constexpr int refreshMilliseconds = 30 * 1000;
}  // namespace RelativeDate
