// The system prompt of a question: the fixed instructions, the marker, then what this question
// needs to know. The working modes have prompts of their own.

#include "promptbuilder.h"

#include "connectorschemastore.h"
#include "erprecordlink.h"
#include "knowledgestore.h"
#include "labs.h"
#include "mediumdate.h"
#include "memorystore.h"
#include "modeprompts.h"
#include "promptsections.h"
#include "settingsstore.h"
#include "skillstore.h"
#include "toolcatalogue.h"

#include <QStringList>
#include <algorithm>

namespace {

// The web addresses that make a pasted text a link into each service.
const QStringList notionDomains{QStringLiteral("notion.so"), QStringLiteral("notion.site")};
const QString linearDomain = QStringLiteral("linear.app");
const QString airtableDomain = QStringLiteral("airtable.com");

const QString sectionSeparator = QStringLiteral("\n\n");

}  // namespace

// The connector checks keep references to the settings and labs of these stores, so both must
// outlive the builder. The schema store may be null and either function empty; each case has its
// own fallback.
PromptBuilder::PromptBuilder(const CommandBarStores &stores, ConnectorSchemaStore *schemas,
                             std::function<QDateTime()> now, std::function<QList<AIToolDefinition>()> customTools)
    : m_stores(stores),
      m_connectors(stores.settings, stores.labs),
      m_schemas(schemas),
      m_now(std::move(now)),
      m_customTools(std::move(customTools))
{
    // The member is tested, not the parameter, which has been moved from by now.
    if (!m_now)
        m_now = [] { return QDateTime::currentDateTime(); };
}

// The working modes return early with a prompt of their own. A normal question gets a list of
// sections joined by blank lines, and a section with nothing to say is not added, so it leaves no
// gap. The fixed instructions and the marker come first and do not depend on the question, so
// anything that varies has to be added below them.
QString PromptBuilder::systemPrompt(const QString &question, QueryMode mode) const
{
    switch (mode) {
    case QueryMode::planning:
        return planningPrompt();
    case QueryMode::brainstorming:
        return brainstormingPrompt();
    case QueryMode::explore:
        return explorePrompt();
    case QueryMode::verify:
        return verifyPrompt();
    case QueryMode::normal:
        break;
    }

    // Everything after the marker may differ between questions, the date included.
    QStringList sections{PromptSections::mainInstructions(), PromptSections::boundaryMarker(),
                         QStringLiteral("# Session\n - Date: ") + mediumDate(m_now().date(), QLocale())};
    if (const std::optional<QString> memories = m_stores.memories.promptSection())
        sections.append(*memories);
    // Needs both the switch and a text, so a saved company context has no effect while the feature
    // is off.
    if (m_stores.labs.isEnabled(Labs::Feature::company) && !m_stores.settings.companyContext().isEmpty())
        sections.append(QStringLiteral("## Company\nApply this to every answer (match the tone, follow the policies, "
                                       "respect escalation rules):\n\n")
                        + m_stores.settings.companyContext());
    // The two are alternatives: the notes section is asked for only when no context block is
    // cached. The languages section below is added in either case.
    if (const std::optional<QString> context = m_stores.knowledge.cachedContextBlock())
        sections.append(*context);
    else if (const std::optional<QString> notes = m_stores.knowledge.yourNotesSection())
        sections.append(*notes);
    if (const std::optional<QString> languages = m_stores.knowledge.noteLanguagesSection())
        sections.append(*languages);
    if (m_stores.labs.isEnabled(Labs::Feature::skills)) {
        if (const std::optional<Skill> skill = m_stores.skills.activeSkill())
            sections.append(QStringLiteral("## Active Skill: ") + skill->name + QLatin1Char('\n') + skill->content);
    }
    if (const std::optional<QString> platform = PromptSections::activePlatform(question))
        sections.append(*platform);

    // These answers serve the schema sections and the live records rule below;
    // recordReferenceSection asks for its own again.
    const bool frappe = m_connectors.isFrappeConfigured();
    const bool notion = m_connectors.isNotionConfigured();
    const bool airtable = m_connectors.isAirtableConfigured();
    const bool linear = m_connectors.isLinearConfigured();
    const ConnectorSchemaStore &schemas = schemaStore();
    // A digest that is there counts, even when it is empty.
    if (const std::optional<QString> digest = schemas.frappeDigest(); frappe && digest)
        sections.append(QStringLiteral("## Frappe / ERPNext schema\n") + *digest);
    // The digest is fetched first and the flag then decides whether it is used. A connector that
    // is set up but has no digest yet gets no schema heading.
    if (const std::optional<QString> digest = schemas.notionDigest(); notion && digest)
        sections.append(QStringLiteral("## Notion schema\n") + *digest);
    if (const std::optional<QString> digest = schemas.airtableDigest(); airtable && digest)
        sections.append(QStringLiteral("## Airtable schema\n") + *digest);
    if (const std::optional<QString> digest = schemas.linearDigest(); linear && digest)
        sections.append(QStringLiteral("## Linear schema\n") + *digest);
    // One configured connector is enough for the rule, with or without a digest. The lines about
    // records in this question come last, directly after it.
    if (frappe || notion || airtable || linear) {
        sections.append(PromptSections::liveRecordsRule());
        if (const std::optional<QString> records = recordReferenceSection(question))
            sections.append(*records);
    }
    return sections.join(sectionSeparator);
}

// Gathers at most one line for each service the question points into, and only for configured
// connectors, because the tools these lines rely on are offered under the same checks in
// offeredTools. A Frappe record is named exactly; for the other services the model is only told
// that a link is there.
std::optional<QString> PromptBuilder::recordReferenceSection(const QString &question) const
{
    QStringList lines;
    if (m_connectors.isFrappeConfigured()) {
        // A desk link wins over a bare id, even when the id comes first in the text. The id search
        // runs only when no link to the user's site was found.
        std::optional<ErpRecordLink> record = ErpRecordLink::parseERPLinks(question, m_stores.settings.frappeBaseURL());
        if (!record)
            record = ErpRecordLink::findRecordId(question);
        // For the Issue ISS-0042 the line ends in frappe_get(doctype="Issue", name="ISS-0042").
        // The arg() with two values fills all places in one pass, so a "%2" inside a DocType or
        // name stays as text.
        if (record)
            lines.append(QStringLiteral("- Frappe %1 %2 → call frappe_get(doctype=\"%1\", name=\"%2\")")
                             .arg(record->doctype, record->name));
    }
    const auto mentions = [&question](const QString &domain) { return question.contains(domain); };
    if (m_connectors.isNotionConfigured() && std::any_of(notionDomains.cbegin(), notionDomains.cend(), mentions))
        lines.append(QStringLiteral("- A Notion page is linked → open it fresh with the Notion tools."));
    if (m_connectors.isLinearConfigured() && mentions(linearDomain))
        lines.append(QStringLiteral("- A Linear issue is linked → fetch it fresh with linear_get_issue."));
    if (m_connectors.isAirtableConfigured() && mentions(airtableDomain))
        lines.append(QStringLiteral("- An Airtable record is linked → fetch it fresh with the Airtable tools."));
    // Without a line there is no section at all, so the heading and the closing instruction do not
    // appear on their own.
    if (lines.isEmpty())
        return std::nullopt;
    return QStringLiteral("## Records referenced in this message — fetch each one fresh\n")
        + lines.join(QLatin1Char('\n'))
        + QStringLiteral("\nDo not reuse any record discussed earlier in this conversation.");
}

// Shared by the four mode prompts. Without memories the result is the fixed text alone, with no
// separator after it.
QString PromptBuilder::modePrompt(const QString &fixedText) const
{
    QStringList sections{fixedText};
    if (const std::optional<QString> memories = m_stores.memories.promptSection())
        sections.append(*memories);
    return sections.join(sectionSeparator);
}

QString PromptBuilder::planningPrompt() const
{
    return modePrompt(ModePrompts::planning());
}

QString PromptBuilder::brainstormingPrompt() const
{
    return modePrompt(ModePrompts::brainstorming());
}

QString PromptBuilder::explorePrompt() const
{
    return modePrompt(ModePrompts::explore());
}

QString PromptBuilder::verifyPrompt() const
{
    return modePrompt(ModePrompts::verify());
}

const ConnectorSchemaStore &PromptBuilder::schemaStore() const
{
    // The shared store serves when the constructor got none.
    return m_schemas ? *m_schemas : ConnectorSchemaStore::shared();
}

// Lists the tools for one question: core tools, then those for knowledge, the connectors and the
// custom ones. The connector checks are the ones the system prompt uses, so with unchanged
// settings the prompt and the tools agree on what is available. The given sources decide only
// about the knowledge tools.
QList<AIToolDefinition> PromptBuilder::offeredTools(const QList<SearchIndex::Source> &sources) const
{
    QList<AIToolDefinition> tools;
    const bool todos = m_stores.labs.isEnabled(Labs::Feature::todos);
    for (const AIToolDefinition &tool : coreToolDefinitions()) {
        if (tool.name != QLatin1String("create_todo") || todos)
            tools.append(tool);
    }
    // Without a source the knowledge tools are left out entirely, so their definitions are not
    // built from an empty list of names.
    if (!sources.isEmpty()) {
        QStringList names;
        for (const SearchIndex::Source &source : sources)
            names.append(source.name);
        tools.append(knowledgeToolDefinitions(names));
    }
    if (m_connectors.isFrappeConfigured())
        tools.append(frappeToolDefinitions(m_stores.settings.frappeBaseURL()));
    if (m_connectors.isNotionConfigured())
        tools.append(notionToolDefinitions());
    if (m_connectors.isAirtableConfigured())
        tools.append(airtableToolDefinitions());
    if (m_connectors.isLinearConfigured())
        tools.append(linearToolDefinitions());
    // The function is called afresh each time, so the list follows what it returns at that moment.
    // It may be empty, and calling an empty std::function would throw.
    if (m_stores.labs.isEnabled(Labs::Feature::customTools) && m_customTools)
        tools.append(m_customTools());
    return tools;
}
