/*
 * Formats a calendar date through ICU and falls back to Qt's short form when ICU cannot open a
 * formatter or format the date. ICU writes straight into the QString's buffer, which works because
 * both use 16-bit UTF-16 units.
 */
#include "mediumdate.h"

#include <QDateTime>
#include <QTimeZone>

#include <unicode/udat.h>

#include <memory>

QString mediumDate(const QDate &date, const QLocale &locale)
{
    const QByteArray localeName = locale.name().toUtf8();
    // Noon UTC formatted in UTC names the same calendar day everywhere.
    const QString zone = QStringLiteral("UTC");
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateFormat, decltype(&udat_close)> format(udat_open(UDAT_NONE, UDAT_MEDIUM, localeName.constData(),
                                                                         reinterpret_cast<const UChar *>(zone.utf16()),
                                                                         int32_t(zone.size()), nullptr, 0, &status),
                                                               &udat_close);
    if (U_FAILURE(status) || !format)
        return locale.toString(date, QLocale::ShortFormat);

    const UDate when = UDate(QDateTime(date, QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    QString text(64, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    int32_t length = udat_format(format.get(), when, reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
                                 nullptr, &status);
    // ICU reports the full length even when the buffer was too small, so one retry at that size is
    // enough.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        text.resize(length);
        // ICU functions do nothing when handed a failed status, so it must be cleared before the
        // retry.
        status = U_ZERO_ERROR;
        length = udat_format(format.get(), when, reinterpret_cast<UChar *>(text.data()), int32_t(text.size()), nullptr,
                             &status);
    }
    if (U_FAILURE(status))
        return locale.toString(date, QLocale::ShortFormat);
    // Drops the unused rest of the buffer: "Jan 5, 2026" keeps 11 of the 64 units.
    text.resize(length);
    return text;
}
