#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// A date in the locale's medium style without a time ("Jan 5, 2026" in US English). QLocale
// has only a short and a long form; ICU has the platform's medium one from the same data.
QString mediumDate(const QDate &date, const QLocale &locale);
