#include "versionorder.h"

#include <QCollator>
#include <QLocale>

namespace VersionOrder {

int compare(const QString &a, const QString &b)
{
    // An explicit locale: the C locale, which a C.UTF-8 session gives by default, ignores
    // numeric mode.
    QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
    collator.setNumericMode(true);
    return collator.compare(a, b);
}

bool isAtLeast(const QString &version, const QString &minimum)
{
    return compare(version, minimum) >= 0;
}

}  // namespace VersionOrder
