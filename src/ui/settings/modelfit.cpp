/*
 * Estimates from a hub id whether a model fits the installed memory. The parameter count found in
 * the id feeds linear estimates of memory and download size, and group() compares the memory need
 * with the installed gigabytes. An id without a count gets a group of its own instead of a guess.
 * Results depend on the arguments alone.
 */
#include "modelfit.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ModelFit {

std::optional<double> parameterBillions(const QString &id)
{
    static const QRegularExpression count(QStringLiteral("(\\d+(?:\\.\\d+)?)[bB](?![a-zA-Z])"));
    std::optional<double> largest;
    for (auto it = count.globalMatch(id); it.hasNext();) {
        bool ok = false;
        const double value = it.next().captured(1).toDouble(&ok);
        if (ok && std::isfinite(value))
            largest = std::max(largest.value_or(value), value);
    }
    return largest;
}

double memoryNeedGB(double billions)
{
    return std::ceil(0.7 * billions + 2.5);
}

double downloadGB(double billions)
{
    return 0.6 * billions;
}

Group group(const QString &id, qint64 installedGB)
{
    const std::optional<double> billions = parameterBillions(id);
    if (!billions)
        return Group::Unsized;
    // Equality counts as a fit: "7b" needs ceil(0.7 × 7 + 2.5) = ceil(7.4) = 8, so 8 GB is enough.
    return double(installedGB) >= memoryNeedGB(*billions) ? Group::Fits : Group::TooBig;
}

qint64 shownNeedGB(double needGB)
{
    constexpr double most = 999999;
    // Clamped while still a double, because converting one beyond the range of qint64 is
    // undefined.
    return qint64(std::clamp(needGB, 0.0, most));
}

bool looksLikeExactTag(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    const QStringView trimmed = QStringView(text).mid(start, end - start);
    return trimmed.contains(QLatin1Char(':')) && !trimmed.contains(QLatin1Char('/'))
        && !trimmed.contains(QLatin1Char(' '));
}

}  // namespace ModelFit
