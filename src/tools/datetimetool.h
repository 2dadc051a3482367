#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// "get_datetime": the instant as a full date with a medium time in `zone` and `locale`, then the
// same instant in ISO 8601 UTC, then the zone's identifier:
// "Wednesday, May 1, 2024 at 2:03:22 PM (2024-05-01T12:03:22Z) — Timezone: Europe/Berlin".
QString getDatetimeTool(const QDateTime &instant, const QTimeZone &zone, const QLocale &locale);
// The same for now, the system time zone and the user's locale.
QString getDatetimeTool();
