/*
 * Builds the entries of the command palette and narrows them to what the user typed. The built-in
 * list is made once and shared; commands() copies from it what the enabled connectors allow and
 * appends an entry per skill, and filtered() then reduces such a list by the query. Both steps
 * return new lists and leave their input untouched.
 */
#include "slashcommand.h"

namespace {

// Fills the struct by position, so the arguments must follow the order of its fields. Five of them
// are strings, and the compiler would not notice two being swapped.
SlashCommand builtIn(const QString &trigger, const QString &icon, const QString &title, const QString &subtitle,
                     const QString &usage, std::optional<SlashCommand::PlatformHint> hint = std::nullopt)
{
    return SlashCommand{QUuid::createUuid(), trigger, icon, title, subtitle, usage, false, hint};
}

}  // namespace

// Compares with rawValue() so that each spelling exists in one place. The match is exact: "notion"
// is found, "Notion" is not. A new connector has to be added to this list as well as to the switch
// below.
std::optional<SlashCommand::PlatformHint> SlashCommand::platformHintFromRawValue(const QString &text)
{
    for (PlatformHint hint :
         {PlatformHint::frappe, PlatformHint::notion, PlatformHint::airtable, PlatformHint::linear}) {
        if (rawValue(hint) == text)
            return hint;
    }
    return std::nullopt;
}

// The switch has no default label, so a compiler can warn when an enumerator is missing. The
// return after it covers a value outside the enumeration.
QString SlashCommand::rawValue(PlatformHint hint)
{
    switch (hint) {
    case PlatformHint::frappe:
        return QStringLiteral("frappe");
    case PlatformHint::notion:
        return QStringLiteral("notion");
    case PlatformHint::airtable:
        return QStringLiteral("airtable");
    case PlatformHint::linear:
        return QStringLiteral("linear");
    }
    return {};
}

// The list is a local static: the first call builds it, safely even when threads race, and the
// reference stays valid afterwards. The ids are random, so they differ from one run of the program
// to the next and are not fit for saving.
const QList<SlashCommand> &SlashCommand::catalogue()
{
    // The blank at the end of a usage text matters, since submitsImmediately() tests for it.
    // "/verify" and "/new" have none and are sent at once; the others wait for an argument.
    static const QList<SlashCommand> commands{
        builtIn(QStringLiteral("explore"), QStringLiteral("search"), QStringLiteral("Explore"),
                QStringLiteral("Investigate a topic or codebase before building anything"),
                QStringLiteral("/explore ")),
        builtIn(QStringLiteral("brainstorm"), QStringLiteral("lightbulb"), QStringLiteral("Brainstorm"),
                QStringLiteral("Explore an idea collaboratively before building"), QStringLiteral("/brainstorm ")),
        builtIn(QStringLiteral("plan"), QStringLiteral("clipboard-list"), QStringLiteral("Plan"),
                QStringLiteral("Break a task into bite-sized steps with exact actions"), QStringLiteral("/plan ")),
        builtIn(QStringLiteral("verify"), QStringLiteral("shield-check"), QStringLiteral("Verify"),
                QStringLiteral("Review a plan for gaps, risks, and inconsistencies"), QStringLiteral("/verify")),
        builtIn(QStringLiteral("todo"), QStringLiteral("square-check"), QStringLiteral("Todo"),
                QStringLiteral("Add a task to your todo list"), QStringLiteral("/todo ")),
        builtIn(QStringLiteral("remember"), QStringLiteral("brain"), QStringLiteral("Remember"),
                QStringLiteral("Save a fact or preference to memory"), QStringLiteral("/remember ")),
        builtIn(QStringLiteral("search"), QStringLiteral("search"), QStringLiteral("Search"),
                QStringLiteral("Search the web for an answer"), QStringLiteral("/search ")),
        builtIn(QStringLiteral("calculate"), QStringLiteral("square-function"), QStringLiteral("Calculate"),
                QStringLiteral("Evaluate a math expression"), QStringLiteral("/calculate ")),
        builtIn(QStringLiteral("new"), QStringLiteral("square-pen"), QStringLiteral("New chat"),
                QStringLiteral("Start a fresh conversation"), QStringLiteral("/new")),
        builtIn(QStringLiteral("erp"), QStringLiteral("building-2"), QStringLiteral("ERP"),
                QStringLiteral("Query Frappe / ERPNext (customers, invoices, tickets…)"), QStringLiteral("/erp "),
                PlatformHint::frappe),
        builtIn(QStringLiteral("notion"), QStringLiteral("file-text"), QStringLiteral("Notion"),
                QStringLiteral("Search pages and databases"), QStringLiteral("/notion "), PlatformHint::notion),
        builtIn(QStringLiteral("airtable"), QStringLiteral("table"), QStringLiteral("Airtable"),
                QStringLiteral("Query bases and tables"), QStringLiteral("/airtable "), PlatformHint::airtable),
        builtIn(QStringLiteral("linear"), QStringLiteral("bug"), QStringLiteral("Linear"),
                QStringLiteral("Search issues, projects, comments"), QStringLiteral("/linear "), PlatformHint::linear),
    };
    return commands;
}

// The trigger is lower-cased because filtered() compares it with a lower-cased query, while the
// usage keeps the skill's spelling: "Weekly Report" gives the trigger "weekly report" and the
// usage "/Weekly Report".
SlashCommand SlashCommand::forSkill(const Skill &skill)
{
    return SlashCommand{QUuid::createUuid(),
                        skill.name.toLower(),
                        QStringLiteral("wand-sparkles"),
                        skill.name,
                        skill.description.isEmpty() ? QStringLiteral("Custom skill") : skill.description,
                        QLatin1Char('/') + skill.name,
                        true,
                        std::nullopt};
}

// Names are not compared, so a skill called "plan" is listed in addition to the built-in command.
QList<SlashCommand> SlashCommand::commands(const QList<Skill> &skills, const QSet<PlatformHint> &enabledPlatforms)
{
    QList<SlashCommand> commands;
    for (const SlashCommand &command : catalogue()) {
        // A command without a hint needs no connector and is kept; testing that first also guards
        // the dereference.
        if (!command.platformHint || enabledPlatforms.contains(*command.platformHint))
            commands.append(command);
    }
    for (const Skill &skill : skills)
        commands.append(forSkill(skill));
    return commands;
}

// Keeps the order of the input; a match at the start is not ranked above one in the middle.
QList<SlashCommand> SlashCommand::filtered(const QList<SlashCommand> &commands, const QString &query)
{
    const QString needle = query.toLower();
    if (needle.isEmpty())
        return commands;
    QList<SlashCommand> kept;
    for (const SlashCommand &command : commands) {
        // Triggers are compared as they are and must already be lower case. "arch" finds "search"
        // inside the trigger, while "new c" finds "New chat" by its title alone.
        if (command.trigger.startsWith(needle) || command.title.toLower().startsWith(needle)
            || command.trigger.contains(needle))
            kept.append(command);
    }
    return kept;
}
