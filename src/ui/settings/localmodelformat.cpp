/*
 * Picks a unit by magnitude and prints the figure with a fixed number of decimals; each function
 * works on its arguments alone.
 */
#include "localmodelformat.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kGB = 1073741824.0;
constexpr double kMB = 1048576.0;

}  // namespace

namespace LocalModelFormat {

QString count(qint64 value)
{
    if (value < 1000)
        return QString::number(value);
    if (value < 1000000)
        return QString::asprintf("%.0fk", double(value) / 1000);
    return QString::asprintf("%.1fM", double(value) / 1000000);
}

QString bytes(qint64 value)
{
    const double gb = double(value) / kGB;
    if (gb >= 1)
        return QString::asprintf("%.1f GB", gb);
    return QString::asprintf("%.0f MB", double(value) / kMB);
}

QString percent(double fraction)
{
    // Holds a fraction outside 0 to 1 at the nearer end: -1 gives "0%", 1.2 gives "100%".
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    return QString::number(qint64(clamped * 100)) + QLatin1Char('%');
}

QString transfer(qint64 completed, qint64 total, double bytesPerSecond)
{
    // The total picks the unit for both figures: 536,870,912 of 2,147,483,648 bytes gives "0.5 of
    // 2.0 GB".
    const bool inGB = double(total) >= kGB;
    const double unit = inGB ? kGB : kMB;
    QString text = inGB ? QString::asprintf("%.1f of %.1f GB", double(completed) / unit, double(total) / unit)
                        : QString::asprintf("%.0f of %.0f MB", double(completed) / unit, double(total) / unit);
    // A negative speed means unknown and adds nothing.
    if (bytesPerSecond >= 0) {
        const double mbps = bytesPerSecond / kMB;
        // 40 and 0 print without decimals, 3.5 keeps one.
        text += mbps >= 10 || mbps == 0 ? QString::asprintf(" \u00b7 %.0f MB/s", mbps)
                                        : QString::asprintf(" \u00b7 %.1f MB/s", mbps);
    }
    return text;
}

}  // namespace LocalModelFormat
