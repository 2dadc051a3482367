#pragma once

#include <QList>
#include <QLocale>

#include <optional>

// Which of a synthesizer's locales speaks for the user: the user's own when the synthesizer has it,
// else the first of the same language in the synthesizer's order, else American English. A locale
// without a language (the C locale) counts as English.
namespace VoiceLocale {
std::optional<QLocale> choose(const QLocale &user, const QList<QLocale> &available);
}  // namespace VoiceLocale
