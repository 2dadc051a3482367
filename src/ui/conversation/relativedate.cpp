#include "relativedate.h"

#include <array>
#include <cstdlib>

namespace {

struct Unit {
    qint64 seconds;
    const char *name;
    const char *previous;  // the one unit back, named; none for the units counted only
    const char *next;
};

// Largest first; a unit is used once at least one whole of it has passed.
constexpr std::array units{
    Unit{365 * 86400, "year", "last year", "next year"},
    Unit{30 * 86400, "month", "last month", "next month"},
    Unit{7 * 86400, "week", "last week", "next week"},
    Unit{86400, "day", "yesterday", "tomorrow"},
    Unit{3600, "hour", nullptr, nullptr},
    Unit{60, "minute", nullptr, nullptr},
};

}  // namespace

QString RelativeDate::text(const QDateTime &when, const QDateTime &now)
{
    const qint64 elapsed = when.secsTo(now);
    const qint64 span = std::llabs(elapsed);
    for (const Unit &unit : units) {
        const qint64 count = span / unit.seconds;
        if (count == 0)
            continue;
        if (count == 1 && unit.previous)
            return QString::fromLatin1(elapsed > 0 ? unit.previous : unit.next);
        const QString amount = QString::number(count) + QLatin1Char(' ') + QLatin1String(unit.name)
            + (count == 1 ? QString() : QStringLiteral("s"));
        return elapsed > 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
    }
    return QStringLiteral("now");
}
