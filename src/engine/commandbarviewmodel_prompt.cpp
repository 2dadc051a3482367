// The system prompt of a question: the fixed instructions, the marker, then what this question
// needs to know. The working modes have prompts of their own.

#include "commandbarviewmodel.h"

#include "connectorschemastore.h"
#include "erprecordlink.h"
#include "knowledgestore.h"
#include "mediumdate.h"
#include "memorystore.h"
#include "modeprompts.h"
#include "promptsections.h"
#include "settingsstore.h"
#include "skillstore.h"
#include "threadstore.h"

#include <QStringList>
#include <algorithm>

namespace {

// The web addresses that make a pasted text a link into each service.
const QStringList notionDomains{QStringLiteral("notion.so"), QStringLiteral("notion.site")};
// Matched as a plain, case-sensitive piece of the question, so the address needs no scheme or path
// around it to count.
const QString linearDomain = QStringLiteral("linear.app");
const QString airtableDomain = QStringLiteral("airtable.com");

const QString sectionSeparator = QStringLiteral("\n\n");

}  // namespace

// Only normal mode goes past the switch; each working mode returns its own short prompt. The
// sections after the marker are optional except the date, and a section whose source has nothing
// is left out entirely, so no empty heading appears. Blank lines join the sections at the end.
QString CommandBarViewModel::buildSystemPrompt(const QString &question, QueryMode mode) const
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
                         QStringLiteral("# Session\n - Date: ") + mediumDate(now().date(), QLocale())};
    // Memories are the one section that the working modes add as well, through modePrompt.
    if (const std::optional<QString> memories = m_memoryStore.promptSection())
        sections.append(*memories);
    // Needs both the feature switched on and a text: a stored company text stays out of the prompt
    // while the feature is off.
    if (isFeatureEnabled(Labs::Feature::company) && !m_settingsStore.companyContext().isEmpty())
        sections.append(QStringLiteral("## Company\nApply this to every answer (match the tone, follow the policies, "
                                       "respect escalation rules):\n\n")
                        + m_settingsStore.companyContext());
    // The cached context block takes precedence, and the notes section is asked for only when
    // there is no such block, so the two never appear together.
    if (const std::optional<QString> context = m_knowledgeStore.cachedContextBlock())
        sections.append(*context);
    else if (const std::optional<QString> notes = m_knowledgeStore.yourNotesSection())
        sections.append(*notes);
    if (const std::optional<QString> languages = m_knowledgeStore.noteLanguagesSection())
        sections.append(*languages);
    // The skill that submit() activates takes effect here: its content goes into the prompt of
    // each normal question for as long as it stays active and the feature is on.
    if (isFeatureEnabled(Labs::Feature::skills)) {
        if (const std::optional<Skill> skill = m_skillStore.activeSkill())
            sections.append(QStringLiteral("## Active Skill: ") + skill->name + QLatin1Char('\n') + skill->content);
    }
    // Depends on the question's own wording, so it can change from one question to the next within
    // a chat.
    if (const std::optional<QString> platform = PromptSections::activePlatform(question))
        sections.append(*platform);

    // Read once and used twice: each flag lets its service's digest in, and any one of them brings
    // in the rule on live records. A digest left over from a service that is no longer configured
    // is therefore not sent.
    const bool frappe = isFrappeConfigured();
    const bool notion = !m_settingsStore.notionApiKey().isEmpty();
    const bool airtable = isAirtableConfigured();
    const bool linear = isLinearConfigured();
    const ConnectorSchemaStore &schemas = schemaStore();
    // A digest that is there counts, even when it is empty.
    if (const std::optional<QString> digest = schemas.frappeDigest(); frappe && digest)
        sections.append(QStringLiteral("## Frappe / ERPNext schema\n") + *digest);
    if (const std::optional<QString> digest = schemas.notionDigest(); notion && digest)
        sections.append(QStringLiteral("## Notion schema\n") + *digest);
    if (const std::optional<QString> digest = schemas.airtableDigest(); airtable && digest)
        sections.append(QStringLiteral("## Airtable schema\n") + *digest);
    if (const std::optional<QString> digest = schemas.linearDigest(); linear && digest)
        sections.append(QStringLiteral("## Linear schema\n") + *digest);
    // The rule does not wait for a digest: a configured service whose schema has not been loaded
    // still gets it.
    if (frappe || notion || airtable || linear) {
        sections.append(PromptSections::liveRecordsRule());
        if (const std::optional<QString> records = recordReferenceSection(question))
            sections.append(*records);
    }
    return sections.join(sectionSeparator);
}

// Gives the model one line for each configured service that the question refers to, or nothing
// when there is none, so that the caller adds no bare heading. The checks are independent: a
// question with an ERP link and a Linear link yields two lines.
std::optional<QString> CommandBarViewModel::recordReferenceSection(const QString &question) const
{
    QStringList lines;
    if (isFrappeConfigured()) {
        // A link into the configured Frappe site is tried first; a record id standing in the text
        // is looked for only when no link was found.
        std::optional<ErpRecordLink> record = ErpRecordLink::parseERPLinks(question, m_settingsStore.frappeBaseURL());
        if (!record)
            record = ErpRecordLink::findRecordId(question);
        // Both values go in with one arg call, so a percent sign followed by a digit inside the
        // doctype is not taken for a placeholder. Doctype Customer with name C-1 gives: Frappe
        // Customer C-1 → call frappe_get(doctype="Customer", name="C-1").
        if (record)
            lines.append(QStringLiteral("- Frappe %1 %2 → call frappe_get(doctype=\"%1\", name=\"%2\")")
                             .arg(record->doctype, record->name));
    }
    const auto mentions = [&question](const QString &domain) { return question.contains(domain); };
    // Either domain is enough, and a question that contains both still gets a single line.
    if (!m_settingsStore.notionApiKey().isEmpty()
        && std::any_of(notionDomains.cbegin(), notionDomains.cend(), mentions))
        lines.append(QStringLiteral("- A Notion page is linked → open it fresh with the Notion tools."));
    if (isLinearConfigured() && mentions(linearDomain))
        lines.append(QStringLiteral("- A Linear issue is linked → fetch it fresh with linear_get_issue."));
    if (isAirtableConfigured() && mentions(airtableDomain))
        lines.append(QStringLiteral("- An Airtable record is linked → fetch it fresh with the Airtable tools."));
    if (lines.isEmpty())
        return std::nullopt;
    return QStringLiteral("## Records referenced in this message — fetch each one fresh\n")
        + lines.join(QLatin1Char('\n'))
        + QStringLiteral("\nDo not reuse any record discussed earlier in this conversation.");
}

// A working mode sees its fixed text and the memories only: no date, company text, notes, skill or
// connector schema reaches these prompts.
QString CommandBarViewModel::modePrompt(const QString &fixedText) const
{
    QStringList sections{fixedText};
    if (const std::optional<QString> memories = m_memoryStore.promptSection())
        sections.append(*memories);
    return sections.join(sectionSeparator);
}

QString CommandBarViewModel::planningPrompt() const
{
    return modePrompt(ModePrompts::planning());
}

QString CommandBarViewModel::brainstormingPrompt() const
{
    return modePrompt(ModePrompts::brainstorming());
}

QString CommandBarViewModel::explorePrompt() const
{
    return modePrompt(ModePrompts::explore());
}

QString CommandBarViewModel::verifyPrompt() const
{
    return modePrompt(ModePrompts::verify());
}

// The hint is chosen by the first case that holds: a working mode, then an active knowledge base,
// then a chat that already has messages. The tip about slash commands is thus left for an empty or
// missing chat.
QString CommandBarViewModel::placeholder() const
{
    switch (m_activeMode) {
    case QueryMode::planning:
        return QStringLiteral("Describe what to plan…");
    case QueryMode::brainstorming:
        return QStringLiteral("What idea do you want to explore?");
    case QueryMode::explore:
        return QStringLiteral("What do you want to investigate?");
    case QueryMode::verify:
        return QStringLiteral("What to verify? (or send ↑ to review the plan above)");
    case QueryMode::normal:
        break;
    }
    if (const std::optional<KnowledgeBase> base = m_knowledgeStore.activeKB())
        return QStringLiteral("Ask about ") + base->name + QStringLiteral("…");
    const std::optional<ChatThread> &thread = m_threadStore.activeThread();
    if (thread && !thread->messages.isEmpty())
        return QStringLiteral("Ask anything…");
    return QStringLiteral("Ask anything… or type / for commands");
}

// A clock supplied with the services replaces the system time, which lets the date in the prompt
// be fixed from outside.
QDateTime CommandBarViewModel::now() const
{
    return m_services.now ? m_services.now() : QDateTime::currentDateTime();
}

// The store handed in with the services wins over the shared one. The caller gets a reference
// either way and does not own it.
ConnectorSchemaStore &CommandBarViewModel::schemaStore() const
{
    return m_services.schemaStore ? *m_services.schemaStore : ConnectorSchemaStore::shared();
}
