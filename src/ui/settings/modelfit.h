#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// How a model of the hub fits this machine, judged from the parameter count in its id.
namespace ModelFit {
enum class Group { Fits = 0, Unsized = 1, TooBig = 2 };

// The largest number directly followed by "b" or "B" and no further letter, in billions:
// "Qwen3-30B-A3B" gives 30, "4bit" nothing.
std::optional<double> parameterBillions(const QString &id);
// ceil(0.7 × p + 2.5) GB, in floating point so that no count can overflow.
double memoryNeedGB(double billions);
// 0.6 × p GB.
double downloadGB(double billions);
Group group(const QString &id, qint64 installedGB);
// The need as a whole number to show, clamped to what a text can sensibly say.
qint64 shownNeedGB(double needGB);
// A text that names one exact tag of the server's library: a colon, and neither a slash nor a
// space, once spaces and tabs around it are trimmed.
bool looksLikeExactTag(const QString &text);
}  // namespace ModelFit
