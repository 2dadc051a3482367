#pragma once

#include "aitooldefinition.h"
#include "commandbarstores.h"
#include "enabledconnectors.h"
#include "querymode.h"
#include "searchindex.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class ConnectorSchemaStore;

// What a question is sent with: its system prompt (the fixed instructions, the marker, then what
// this question needs to know; the working modes have prompts of their own) and the tools offered
// with it. Reads the stores afresh for every question.
class PromptBuilder {
public:
    // The stores must outlive the builder. Without `schemas` the process's shared schema store
    // is read; without `now` the system clock; without `customTools` none are offered.
    PromptBuilder(const CommandBarStores &stores, ConnectorSchemaStore *schemas, std::function<QDateTime()> now,
                  std::function<QList<AIToolDefinition>()> customTools);

    // The system message for a question.
    QString systemPrompt(const QString &question, QueryMode mode) const;
    // The working modes' system prompts, each followed by the memories.
    QString planningPrompt() const;
    QString brainstormingPrompt() const;
    QString explorePrompt() const;
    QString verifyPrompt() const;
    // The records of the connected systems a question points at; none without one.
    std::optional<QString> recordReferenceSection(const QString &question) const;
    // The tools a question is offered, with the knowledge tools for `sources`.
    QList<AIToolDefinition> offeredTools(const QList<SearchIndex::Source> &sources) const;

    const EnabledConnectors &connectors() const
    {
        return m_connectors;
    }

private:
    QString modePrompt(const QString &fixedText) const;
    const ConnectorSchemaStore &schemaStore() const;

    CommandBarStores m_stores;
    EnabledConnectors m_connectors;
    ConnectorSchemaStore *m_schemas;
    std::function<QDateTime()> m_now;
    std::function<QList<AIToolDefinition>()> m_customTools;
};
