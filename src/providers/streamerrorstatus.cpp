/*
 * Turns error names into a status by substring first and by exact type second.
 */
#include "streamerrorstatus.h"

#include <QStringList>

qint64 statusForStreamError(const QString &type, const QString &code)
{
    // The type goes through both substring checks before the code does: "rate_limit_error" with
    // code "overloaded" gives 429, not 503.
    const QStringList names{type.toLower(), code.toLower()};
    for (const QString &name : names) {
        if (name.contains(QLatin1String("overload")))
            return 503;
        if (name.contains(QLatin1String("rate_limit")))
            return 429;
    }
    static const QList<QPair<QLatin1String, qint64>> refusals{
        {QLatin1String("invalid_request_error"), 400}, {QLatin1String("authentication_error"), 401},
        {QLatin1String("permission_error"), 403},      {QLatin1String("not_found_error"), 404},
        {QLatin1String("request_too_large"), 413},
    };
    // Only the type is compared here, as a whole; a code matters only through the substrings
    // above.
    for (const auto &[name, status] : refusals) {
        if (names.first() == name)
            return status;
    }
    return 500;
}
