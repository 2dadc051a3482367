/*
 * Writes an instant as local text, ISO 8601 UTC text and zone identifier. The local part comes
 * from ICU, with QLocale's long format as the fallback when ICU cannot open a formatter or format
 * the instant.
 */
#include "datetimetool.h"

#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <memory>

namespace {

// QLocale has no "medium" time style (seconds without the zone name); ICU's date formatter has
// the platform's full and medium styles from the same locale data.
QString fullDateMediumTime(const QDateTime &instant, const QTimeZone &zone, const QLocale &locale)
{
    const QString zoneId = QString::fromUtf8(zone.id());
    const QByteArray localeName = locale.name().toUtf8();
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes the time style before the date style. The deleter closes the formatter on every
    // return path.
    std::unique_ptr<UDateFormat, decltype(&udat_close)> format(
        udat_open(UDAT_MEDIUM, UDAT_FULL, localeName.constData(), reinterpret_cast<const UChar *>(zoneId.utf16()),
                  int32_t(zoneId.size()), nullptr, 0, &status),
        &udat_close);
    if (U_FAILURE(status) || !format)
        return QLocale(locale).toString(instant.toTimeZone(zone), QLocale::LongFormat);

    QString text(64, Qt::Uninitialized);
    const UDate when = UDate(instant.toMSecsSinceEpoch());
    status = U_ZERO_ERROR;
    int32_t length = udat_format(format.get(), when, reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
                                 nullptr, &status);
    // On overflow ICU returns the length it needs, so the second call has a buffer that fits. The
    // status must be reset first, since ICU functions do nothing when handed a failure code.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        text.resize(length);
        status = U_ZERO_ERROR;
        length = udat_format(format.get(), when, reinterpret_cast<UChar *>(text.data()), int32_t(text.size()), nullptr,
                             &status);
    }
    if (U_FAILURE(status))
        return QLocale(locale).toString(instant.toTimeZone(zone), QLocale::LongFormat);
    // Cuts off the uninitialized rest of the buffer; a 40-character result leaves 24 of the 64
    // unused.
    text.resize(length);
    return text;
}

}  // namespace

QString getDatetimeTool(const QDateTime &instant, const QTimeZone &zone, const QLocale &locale)
{
    const QString local = fullDateMediumTime(instant, zone, locale);
    const QString iso = instant.toUTC().toString(Qt::ISODate);
    return local + QStringLiteral(" (") + iso + QStringLiteral(") — Timezone: ") + QString::fromUtf8(zone.id());
}

QString getDatetimeTool()
{
    return getDatetimeTool(QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone(), QLocale());
}
