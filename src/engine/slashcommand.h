#pragma once

#include "connectorplatform.h"
#include "skill.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

// One entry of the slash-command palette: a built-in command or a skill.
struct SlashCommand {
    // The connector a command needs before it is offered.
    using PlatformHint = ConnectorPlatform;

    QUuid id;
    QString trigger;  // the command word without the slash, lower case
    QString icon;  // an icon name of the bundled set
    QString title;
    QString subtitle;
    // Put into the input when chosen. A usage ending in a blank waits for an argument; any other
    // is submitted at once.
    QString usage;
    bool isSkill = false;
    std::optional<PlatformHint> platformHint;

    bool submitsImmediately() const
    {
        return !usage.endsWith(QLatin1Char(' '));
    }

    // "frappe", "notion", "airtable", "linear"; any other text gives none.
    static std::optional<PlatformHint> platformHintFromRawValue(const QString &text);
    static QString rawValue(PlatformHint hint);

    // The built-in commands, in palette order. Made once per process; the ids stay fixed.
    static const QList<SlashCommand> &catalogue();
    // An entry that activates a skill; a new id on every call.
    static SlashCommand forSkill(const Skill &skill);
    // The built-in commands whose connector is enabled, then one entry per skill.
    static QList<SlashCommand> commands(const QList<Skill> &skills, const QSet<PlatformHint> &enabledPlatforms);
    // The entries whose trigger or lower-cased title starts with the query, or whose trigger
    // holds it; all of them for an empty query.
    static QList<SlashCommand> filtered(const QList<SlashCommand> &commands, const QString &query);
};
