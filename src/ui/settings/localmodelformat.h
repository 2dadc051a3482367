#pragma once

#include <QString>
#include <QtGlobal>

// The figures of the local-model setup as texts. Sizes count in units of 1,073,741,824 bytes
// ("GB") and 1,048,576 bytes ("MB"); none of them depends on the locale.
namespace LocalModelFormat {
// 999 → "999", 12,345 → "12k", 2,345,678 → "2.3M".
QString count(qint64 value);
// At least one GB: "1.5 GB"; else whole MB: "48 MB".
QString bytes(qint64 value);
// The fraction as a whole percentage, truncated: 0.999 → "99%".
QString percent(double fraction);
// "1.2 of 4.7 GB", or in MB below one GB of total; with a speed when one is known:
// "1.2 of 4.7 GB · 38 MB/s".
QString transfer(qint64 completed, qint64 total, double bytesPerSecond = -1);
}  // namespace LocalModelFormat
