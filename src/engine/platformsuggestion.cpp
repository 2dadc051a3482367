/*
 * Holds a fixed table of starter cards and hands them out either as copies for the connectors that
 * are set up or as a reference to one card. Position ties everything together: the flags and the
 * values of ConnectorPlatform both index the table, so the three orders must change together.
 */
#include "platformsuggestion.h"

#include <array>

namespace {

// In the order the empty chat shows them, which is that of ConnectorPlatform.
const std::array<PlatformSuggestion, 4> &cards()
{
    // Built on the first call and kept until the program ends, so references to its cards stay
    // valid.
    static const std::array<PlatformSuggestion, 4> table{{
        {QStringLiteral("Frappe / ERPNext"),
         QStringLiteral("building.2"),
         {QStringLiteral("Which Sales Invoices are overdue?"), QStringLiteral("Which Items sold the most this month?"),
          QStringLiteral("Summarize the Issues created this week"),
          QStringLiteral("Find a customer by name and show their balance")}},
        {QStringLiteral("Notion"),
         QStringLiteral("doc.text"),
         {QStringLiteral("Find my Q4 planning page"), QStringLiteral("What's in the Engineering Wiki database?"),
          QStringLiteral("Search Notion for anything about onboarding"),
          QStringLiteral("Summarize the OKRs database")}},
        {QStringLiteral("Airtable"),
         QStringLiteral("tablecells"),
         {QStringLiteral("List my Airtable bases"), QStringLiteral("Show open deals in the CRM base"),
          QStringLiteral("Find contacts at companies in Berlin"),
          QStringLiteral("What campaigns launched this month?")}},
        {QStringLiteral("Linear"),
         QStringLiteral("ladybug"),
         {QStringLiteral("Show open issues in the ENG team"),
          QStringLiteral("What's in the In Progress column right now?"),
          QStringLiteral("Find issues mentioning auth or login"), QStringLiteral("List active projects in OPS")}},
    }};
    return table;
}

}  // namespace

QList<PlatformSuggestion> PlatformSuggestion::configured(bool frappe, bool notion, bool airtable, bool linear)
{
    const std::array<bool, 4> set{frappe, notion, airtable, linear};
    QList<PlatformSuggestion> shown;
    for (std::size_t i = 0; i < set.size(); ++i) {
        // With only notion and linear set, positions 1 and 3 pass and the list holds those two
        // cards in that order.
        if (set[i])
            shown.append(cards()[i]);
    }
    return shown;
}

const PlatformSuggestion &PlatformSuggestion::of(ConnectorPlatform platform)
{
    return cards()[std::size_t(platform)];
}

size_t qHash(const PlatformSuggestion &card, size_t seed) noexcept
{
    // Covers the same three fields as the defaulted equality, so equal cards hash alike.
    return qHashMulti(seed, card.title, card.icon, card.prompts);
}
