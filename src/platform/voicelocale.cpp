/*
 * Searches the synthesizer's locales from the narrowest match to the widest and returns the first
 * hit, or nothing when American English is missing too.
 */
#include "voicelocale.h"

#include <algorithm>

namespace VoiceLocale {

std::optional<QLocale> choose(const QLocale &user, const QList<QLocale> &available)
{
    const QLocale::Language language
        = user.language() == QLocale::C || user.language() == QLocale::AnyLanguage ? QLocale::English : user.language();
    const auto find = [&available](auto matches) -> std::optional<QLocale> {
        const auto found = std::find_if(available.cbegin(), available.cend(), matches);
        return found == available.cend() ? std::nullopt : std::optional<QLocale>(*found);
    };
    // Skipped when English stands in for a missing language, so the C locale cannot match a C
    // entry in the list.
    if (language == user.language()) {
        if (auto own = find([&user](const QLocale &l) {
                return l.language() == user.language() && l.territory() == user.territory();
            }))
            return own;
    }
    // For Austrian German with German and Swiss voices listed in that order, this takes the German
    // one.
    if (auto sameLanguage = find([language](const QLocale &l) { return l.language() == language; }))
        return sameLanguage;
    return find(
        [](const QLocale &l) { return l.language() == QLocale::English && l.territory() == QLocale::UnitedStates; });
}

}  // namespace VoiceLocale
