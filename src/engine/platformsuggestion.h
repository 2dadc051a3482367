#pragma once

#include "connectorplatform.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

// The starter-prompt card of one configured business connector, for the empty chat.
struct PlatformSuggestion {
    QString title;  // the connector's name; also the card's identity
    QString icon;  // a symbol name
    QStringList prompts;  // four, offered on the card

    QString id() const
    {
        return title;
    }

    // The cards of the connectors that are set up, in a fixed order: Frappe, Notion, Airtable,
    // Linear.
    static QList<PlatformSuggestion> configured(bool frappe, bool notion, bool airtable, bool linear);
    // The card of one connector, whether it is set up or not.
    static const PlatformSuggestion &of(ConnectorPlatform platform);

    friend bool operator==(const PlatformSuggestion &, const PlatformSuggestion &) = default;
};

size_t qHash(const PlatformSuggestion &card, size_t seed = 0) noexcept;
