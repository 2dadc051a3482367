/*
 * Checks the text that buildSystemPrompt puts together for a question and a query mode. Most tests
 * set up an EngineHarness with settings, feature switches and stored data, then ask its view model
 * for the prompt. In normal mode that is fixed instructions, a marker, and then the parts that
 * depend on the user and the question; in the other modes it is a fixed text followed by the
 * memories. Setup must come before the call, because the prompt reflects the harness at that
 * moment. The later tests also call recordReferenceSection and ErpRecordLink directly, which
 * supply the rules for records named in a question.
 */
#include "engineharness.h"
#include "erprecordlink.h"
#include "modeprompts.h"
#include "promptsections.h"
#include "testdata.h"

#include <QtTest>

namespace {

using Mode = CommandBarViewModel::QueryMode;

// Divides the fixed instructions from the text that changes with user, day and question. It is
// spelled out here, so a different marker in the prompt makes the comparisons below fail.
const QString marker = QStringLiteral("__SYSTEM_PROMPT_DYNAMIC_BOUNDARY__");

// The id is new on each call, so expectations can rest on content and category but not on the id.
Memory memory(const QString &content, MemoryCategory category)
{
    // One fixed UTC moment serves for both times, which keeps the clock and the time zone of the
    // machine out of the data.
    const QDateTime when = QDateTime(QDate(2025, 12, 1), QTime(8, 0), QTimeZone::utc());
    return Memory{QUuid::createUuid(), content, category, when, when, 0};
}

// The order matters: twoMemoriesSection expects the preference first and the fact second.
void addTwoMemories(EngineHarness &engine)
{
    // Kept in memory only: every test starts from the same two.
    engine.memories.setMemories({memory(QStringLiteral("Prefers short answers"), MemoryCategory::Preference),
                                 memory(QStringLiteral("Works at Acme in Lisbon"), MemoryCategory::Fact)});
}

// The exact rendering of addTwoMemories: a heading, then one line per memory with its category in
// brackets. There is no line break at the end, because modePrompts expects the prompt to stop
// right after the last memory.
const QString twoMemoriesSection = QStringLiteral(
    "## What I know about you\n- [Preference] Prefers short answers\n- [Fact] Works at Acme in Lisbon");

// Supplies address, key and secret together. The questions below that link to a Frappe record use
// this same host, and a link to another host is not taken as a record.
void configureFrappe(EngineHarness &engine)
{
    engine.settings.setFrappeBaseURL(QStringLiteral("https://erp.example.com"));
    engine.settings.setFrappeApiKey(QStringLiteral("key"));
    engine.settings.setFrappeApiSecret(QStringLiteral("secret"));
}

// Gives all four services their credentials and switches the connectors feature on. A test that
// wants the feature off, or another site address, has to set that after this call, or it is
// overwritten here.
void configureEveryConnector(EngineHarness &engine)
{
    engine.labs.setEnabled(Labs::Feature::connectors, true);
    configureFrappe(engine);
    engine.settings.setNotionApiKey(QStringLiteral("notion"));
    engine.settings.setAirtableApiKey(QStringLiteral("airtable"));
    engine.settings.setLinearApiKey(QStringLiteral("linear"));
}

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot of the same name without the ending then runs once for each row.
class TestSystemPrompt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot once, before the first test.
    void initTestCase()
    {
        prepareEngineTests();
        // The expected dates are in US English form, such as Jan 5, 2026. With the default locale
        // pinned, text formatted through it does not follow the language of the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Fixed instructions, the marker alone, then the date, the memories, the company and the skill.
    void normalPromptGolden()
    {
        EngineHarness engine;
        // Sets the date that the session part must show. The day comes out without a leading zero:
        // Jan 5, not Jan 05.
        engine.now = QDateTime(QDate(2026, 1, 5), QTime(9, 30));
        addTwoMemories(engine);
        engine.labs.setEnabled(Labs::Feature::company, true);
        engine.labs.setEnabled(Labs::Feature::skills, true);
        // The line break inside the text is part of the check, as the stored prompt is compared in
        // full.
        engine.settings.setCompanyContext(QStringLiteral("Acme sells garden tools.\nAnswer customers warmly."));
        engine.skills.setActiveSkill(
            Skill{QUuid::createUuid(), QStringLiteral("Deploy"), QStringLiteral("Ship the current branch to staging."),
                  QStringLiteral("Run the deploy script, then watch the health checks."), QString()});

        // This question has no slash command, link or record id, so it adds no section of its own.
        const QString prompt = engine.viewModel->buildSystemPrompt(QStringLiteral("How do I ship?"), Mode::normal);
        QCOMPARE(prompt, QString::fromUtf8(TestData::read(QStringLiteral("engine/normal-prompt.txt"))));

        // The separator includes the blank lines on both sides, so the split succeeds only where
        // the marker is a paragraph of its own. Two pieces mean exactly one such marker: none
        // would give one piece, and two would give three.
        const QStringList halves = prompt.split(QStringLiteral("\n\n") + marker + QStringLiteral("\n\n"));
        QCOMPARE(halves.size(), 2);
        // Equality here means that nothing about the user or the day comes before the marker, so
        // the first half stays the same from one prompt to the next.
        QCOMPARE(halves.first(), PromptSections::mainInstructions());
        // The blank line after the date belongs to the check: the memories follow as a separate
        // paragraph.
        QVERIFY(halves.last().startsWith(QStringLiteral("# Session\n - Date: Jan 5, 2026\n\n")));
    }

    // The whole prompt is compared, so an empty heading or a stray line break at the end would
    // fail as well.
    void withNothingConfigured()
    {
        EngineHarness engine;
        // One minute before midnight in local time. The prompt must still say Mar 14, so the date
        // may not be moved to another time zone first.
        engine.now = QDateTime(QDate(2026, 3, 14), QTime(23, 59));
        // Features on without their data add nothing.
        engine.labs.setEnabled(Labs::Feature::company, true);
        engine.labs.setEnabled(Labs::Feature::skills, true);
        QCOMPARE(engine.viewModel->buildSystemPrompt(QStringLiteral("hi"), Mode::normal),
                 PromptSections::mainInstructions() + QStringLiteral("\n\n") + marker
                     + QStringLiteral("\n\n# Session\n - Date: Mar 14, 2026"));
    }

    // The company and the skill need their features as well as their data.
    void featuresGateCompanyAndSkill()
    {
        // The data is stored but neither feature is switched on, so this relies on both being off
        // in a new harness. It is the counterpart of withNothingConfigured, which has the features
        // without the data.
        EngineHarness engine;
        engine.settings.setCompanyContext(QStringLiteral("Acme"));
        engine.skills.setActiveSkill(
            Skill{QUuid::createUuid(), QStringLiteral("Deploy"), QString(), QStringLiteral("Run it."), QString()});
        const QString prompt = engine.viewModel->buildSystemPrompt(QStringLiteral("hi"), Mode::normal);
        QVERIFY(!prompt.contains(QStringLiteral("## Company")));
        QVERIFY(!prompt.contains(QStringLiteral("## Active Skill")));
    }

    // Fills all the sources of the normal prompt at once and then walks through the result,
    // looking for each section after the start of the one before it.
    void everySectionInTheirOrder()
    {
        // The clock is not set here, which is why the session section below is matched only up to
        // "Date: ".
        EngineHarness engine;
        addTwoMemories(engine);
        engine.labs.setEnabled(Labs::Feature::company, true);
        engine.labs.setEnabled(Labs::Feature::skills, true);
        engine.settings.setCompanyContext(QStringLiteral("Acme"));
        engine.skills.setActiveSkill(
            Skill{QUuid::createUuid(), QStringLiteral("Deploy"), QString(), QStringLiteral("Run it."), QString()});
        // The file counts are given with the bases, and the overview must repeat them as 12 and 3.
        // Both bases point at the same folder.
        engine.knowledge.setBases({KnowledgeBase{QUuid::createUuid(), QStringLiteral("Garden"), engine.dir.path(), 12},
                                   KnowledgeBase{QUuid::createUuid(), QStringLiteral("Work"), engine.dir.path(), 3}});
        configureEveryConnector(engine);
        // An empty digest still brings its heading.
        engine.schemas.storeDigest(QString(), ConnectorSchemaStore::Platform::frappe);
        engine.schemas.storeDigest(QStringLiteral("Pages: Roadmap"), ConnectorSchemaStore::Platform::notion);
        engine.schemas.storeDigest(QStringLiteral("Bases: CRM"), ConnectorSchemaStore::Platform::airtable);
        engine.schemas.storeDigest(QStringLiteral("Teams: ENG"), ConnectorSchemaStore::Platform::linear);

        // The question triggers two sections: the command at the start names the active platform,
        // and the link, whose host is the one from configureFrappe, names a record to fetch.
        const QString prompt = engine.viewModel->buildSystemPrompt(
            QStringLiteral("/erp what about https://erp.example.com/app/customer/CUST-1 ?"), Mode::normal);
        // The entries carry the blank lines around a section, so a match also proves the spacing.
        // Neighbours overlap: one ends with the same two line breaks the next begins with. The
        // Frappe heading is followed by three line breaks, its own and the two of the separator,
        // with the empty digest between them.
        const QStringList sections{
            marker + QStringLiteral("\n\n"),
            QStringLiteral("\n\n# Session\n - Date: "),
            QStringLiteral("\n\n") + twoMemoriesSection + QStringLiteral("\n\n"),
            QStringLiteral("\n\n## Company\nApply this to every answer (match the tone, follow the policies, respect "
                           "escalation rules):\n\nAcme\n\n"),
            QStringLiteral("\n\n## Your notes\nThe user's knowledge bases, searchable with kb_search:\n"
                           "- Garden (12 files)\n- Work (3 files)\n\n"),
            QStringLiteral("\n\n## Active Skill: Deploy\nRun it.\n\n"),
            QStringLiteral("\n\n## Active Platform: Frappe / ERPNext\nThe user invoked `/erp`. Strongly prefer "
                           "`frappe_*` tools and skip web_search unless they explicitly ask for it.\n\n"),
            QStringLiteral("\n\n## Frappe / ERPNext schema\n\n\n"),
            QStringLiteral("\n\n## Notion schema\nPages: Roadmap\n\n"),
            QStringLiteral("\n\n## Airtable schema\nBases: CRM\n\n"),
            QStringLiteral("\n\n## Linear schema\nTeams: ENG\n\n"),
            QStringLiteral("\n\n") + PromptSections::liveRecordsRule() + QStringLiteral("\n\n"),
            QStringLiteral("\n\n## Records referenced in this message — fetch each one fresh\n"
                           "- Frappe Customer CUST-1 → call frappe_get(doctype=\"Customer\", name=\"CUST-1\")\n"
                           "Do not reuse any record discussed earlier in this conversation."),
        };
        // The lowest position at which the next section may begin.
        qsizetype at = 0;
        for (const QString &section : sections) {
            const qsizetype found = prompt.indexOf(section, at);
            // A missing section gives -1, which is below any value of at, so this one check covers
            // both absence and wrong order. The message shows which section failed.
            QVERIFY2(found >= at, qPrintable(section));
            // Moves on by a single character and not by the length of the section. Skipping the
            // whole match would also skip the blank line shared with the next section, which would
            // then not be found.
            at = found + 1;
        }
        // The records come last, with nothing after them, not even a line break.
        QVERIFY(prompt.endsWith(sections.last()));
    }

    // With an active base the overview of all bases gives way (to the base's own context).
    void notesOverviewOnlyWithoutAnActiveBase()
    {
        // One harness is asked twice, so the second prompt must pick up the base made active in
        // between.
        EngineHarness engine;
        const KnowledgeBase garden{QUuid::createUuid(), QStringLiteral("Garden"), engine.dir.path(), 12};
        engine.knowledge.setBases({garden});
        QVERIFY(engine.viewModel->buildSystemPrompt(QStringLiteral("hi"), Mode::normal)
                    .contains(QStringLiteral("## Your notes\n")));
        engine.knowledge.setActiveKBId(garden.id);
        // The heading is given without its line break, so this also rejects a variant with more
        // text on the same line.
        QVERIFY(!engine.viewModel->buildSystemPrompt(QStringLiteral("hi"), Mode::normal)
                     .contains(QStringLiteral("## Your notes")));
    }

    // The column names and types have to match the QFETCH calls in modePrompts, or the rows cannot
    // be read.
    void modePrompts_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("fixedText");
        QTest::newRow("planning") << Mode::planning << ModePrompts::planning();
        QTest::newRow("brainstorming") << Mode::brainstorming << ModePrompts::brainstorming();
        QTest::newRow("explore") << Mode::explore << ModePrompts::explore();
        QTest::newRow("verify") << Mode::verify << ModePrompts::verify();
    }

    // A mode's text replaces the whole normal prompt; only the memories follow it.
    void modePrompts()
    {
        // Sets up company, skill, knowledge base and connectors although none may show, so that a
        // section leaking into a mode prompt breaks the comparison.
        QFETCH(Mode, mode);
        QFETCH(QString, fixedText);
        EngineHarness engine;
        engine.labs.setEnabled(Labs::Feature::company, true);
        engine.labs.setEnabled(Labs::Feature::skills, true);
        engine.settings.setCompanyContext(QStringLiteral("Acme"));
        engine.skills.setActiveSkill(
            Skill{QUuid::createUuid(), QStringLiteral("Deploy"), QString(), QStringLiteral("Run it."), QString()});
        engine.knowledge.setBases({KnowledgeBase{QUuid::createUuid(), QStringLiteral("Garden"), engine.dir.path(), 1}});
        configureEveryConnector(engine);
        // In normal mode this question would bring both the active platform and a referenced
        // ticket.
        const QString question = QStringLiteral("/erp HD-1234");

        // Compared before the memories are added: without them the prompt is the fixed text alone,
        // with no separator after it.
        QCOMPARE(engine.viewModel->buildSystemPrompt(question, mode), fixedText);
        addTwoMemories(engine);
        const QString prompt = engine.viewModel->buildSystemPrompt(question, mode);
        QCOMPARE(prompt, fixedText + QStringLiteral("\n\n") + twoMemoriesSection);
        // The comparison above already settles the full text, so these two checks in effect guard
        // the fixed text itself against a marker or a session part.
        QVERIFY(!prompt.contains(marker));
        QVERIFY(!prompt.contains(QStringLiteral("# Session")));
    }

    // The modes name no skills the user does not have.
    void modePromptsNameNoSkills()
    {
        // The search ignores case and finds parts of words, so "Skills" in a mode text would fail
        // too.
        for (const QString &text :
             {ModePrompts::planning(), ModePrompts::brainstorming(), ModePrompts::explore(), ModePrompts::verify()})
            QVERIFY(!text.contains(QStringLiteral("skill"), Qt::CaseInsensitive));
    }

    void activePlatform_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("section");  // empty: none
        // Builds the expected section. Title, command and tool prefix are separate because they
        // can differ: /erp stands for Frappe / ERPNext and its tools begin with frappe.
        const auto section = [](const QString &title, const QString &command, const QString &prefix) {
            return QStringLiteral("## Active Platform: %1\nThe user invoked `/%2`. Strongly prefer `%3_*` tools and "
                                  "skip web_search unless they explicitly ask for it.")
                .arg(title, command, prefix);
        };
        // The command is recognised in any of the two cases shown here, but the section names it
        // in small letters.
        QTest::newRow("erp in capitals") << QStringLiteral("/ERP overdue invoices")
                                         << section(QStringLiteral("Frappe / ERPNext"), QStringLiteral("erp"),
                                                    QStringLiteral("frappe"));
        // Blanks and tabs before the slash are skipped, and a tab ends the command word just as a
        // blank does.
        QTest::newRow("blanks and tabs around")
            << QStringLiteral(" \t/linear\tmy issues ")
            << section(QStringLiteral("Linear"), QStringLiteral("linear"), QStringLiteral("linear"));
        QTest::newRow("word alone") << QStringLiteral(
            "/airtable") << section(QStringLiteral("Airtable"), QStringLiteral("airtable"), QStringLiteral("airtable"));
        // The test sets no keys at all, so the section depends on the command alone and not on a
        // configured service.
        QTest::newRow("notion without a key")
            << QStringLiteral("/notion roadmap")
            << section(QStringLiteral("Notion"), QStringLiteral("notion"), QStringLiteral("notion"));
        // Unlike a blank or a tab, a line feed does not end the command word, so this is not read
        // as /erp.
        QTest::newRow("line feed after the word") << QStringLiteral("/erp\nshow tickets") << QString();
        QTest::newRow("blank after the slash") << QStringLiteral("/ erp tickets") << QString();
        // The whole word has to match; beginning with /erp is not enough.
        QTest::newRow("longer word") << QStringLiteral("/erpnext tickets") << QString();
        QTest::newRow("no slash") << QStringLiteral("erp tickets") << QString();
    }

    void activePlatform()
    {
        QFETCH(QString, question);
        QFETCH(QString, section);
        EngineHarness engine;
        const QString prompt = engine.viewModel->buildSystemPrompt(question, Mode::normal);
        // An empty expectation means that no such section may appear. Otherwise it has to end the
        // prompt, since without keys no schema or record section follows it.
        if (section.isEmpty())
            QVERIFY(!prompt.contains(QStringLiteral("## Active Platform")));
        else
            QVERIFY(prompt.endsWith(QStringLiteral("\n\n") + section));
    }

    void liveRecordsRule_data()
    {
        QTest::addColumn<bool>("connectors");
        QTest::addColumn<QString>("notionKey");
        QTest::addColumn<QString>("linearKey");
        QTest::addColumn<bool>("rule");
        // The feature alone is not enough; without a key there are no records to work with.
        QTest::newRow("nothing") << true << QString() << QString() << false;
        // Notion counts as soon as its key is set, while Linear in the next two rows needs the
        // connectors feature as well.
        QTest::newRow("Notion key, connectors off") << false << QStringLiteral("n") << QString() << true;
        QTest::newRow("Linear key, connectors off") << false << QString() << QStringLiteral("l") << false;
        QTest::newRow("Linear key, connectors on") << true << QString() << QStringLiteral("l") << true;
    }

    void liveRecordsRule()
    {
        QFETCH(bool, connectors);
        QFETCH(QString, notionKey);
        QFETCH(QString, linearKey);
        QFETCH(bool, rule);
        EngineHarness engine;
        engine.labs.setEnabled(Labs::Feature::connectors, connectors);
        engine.settings.setNotionApiKey(notionKey);
        engine.settings.setLinearApiKey(linearKey);
        // Comparing the result with the flag catches both a missing rule and one that should not
        // be there.
        QCOMPARE(engine.viewModel->buildSystemPrompt(QStringLiteral("hi"), Mode::normal)
                     .contains(QStringLiteral("\n\n## Working with live records\n")),
                 rule);
    }

    void referencedRecords_data()
    {
        QTest::addColumn<bool>("connectors");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("lines");  // empty: no section
        // Each place marker occurs twice, in the readable part and in the call. Both values go in
        // during one pass, so a percent sign in a name stays as it is.
        const auto frappe = [](const QString &doctype, const QString &name) {
            return QStringLiteral("- Frappe %1 %2 → call frappe_get(doctype=\"%1\", name=\"%2\")").arg(doctype, name);
        };
        QTest::newRow("ticket id") << true << QStringLiteral("What is the status of HD-1234?")
                                   << QStringList{frappe(QStringLiteral("HD Ticket"), QStringLiteral("HD-1234"))};
        // The prefix decides the doctype: HD- leads to HD Ticket, while ACC- and ISS- lead to
        // Issue.
        QTest::newRow("issue id") << true << QStringLiteral("ACC-2024-007 is blocked")
                                  << QStringList{frappe(QStringLiteral("Issue"), QStringLiteral("ACC-2024-007"))};
        QTest::newRow("ISS id") << true << QStringLiteral("see ISS-20240")
                                << QStringList{frappe(QStringLiteral("Issue"), QStringLiteral("ISS-20240"))};
        // The id comes first in the text, yet only the link is listed. Its slug becomes Sales
        // Order, and the escape %2F in the name is decoded to a slash, giving SO/0042.
        QTest::newRow("desk link wins over an id")
            << true << QStringLiteral("HD-1234 and https://erp.example.com/app/sales-order/SO%2F0042 please")
            << QStringList{frappe(QStringLiteral("Sales Order"), QStringLiteral("SO/0042"))};
        QTest::newRow("slug made into words")
            << true << QStringLiteral("https://erp.example.com/app/material-request/MR-7")
            << QStringList{frappe(QStringLiteral("Material Request"), QStringLiteral("MR-7"))};
        // %ZZ is not a valid escape, so the name is used as written and the record is not dropped.
        QTest::newRow("broken escape kept")
            << true << QStringLiteral("https://erp.example.com/app/customer/Bad%ZZ")
            << QStringList{frappe(QStringLiteral("Customer"), QStringLiteral("Bad%ZZ"))};
        // A desk link to a host other than the configured one is ignored, and the search falls
        // back to ids.
        QTest::newRow("other site, then an id")
            << true << QStringLiteral("https://other.example.org/app/customer/Foo or HD-555")
            << QStringList{frappe(QStringLiteral("HD Ticket"), QStringLiteral("HD-555"))};
        QTest::newRow("other site alone")
            << true << QStringLiteral("https://other.example.org/app/customer/Foo") << QStringList();
        // The id starts at position 16385, after 16384 letters and a blank, and is no longer
        // looked at.
        QTest::newRow("id past the scanned part")
            << true << QString(16384, QLatin1Char('a')) + QStringLiteral(" HD-1234") << QStringList();
        // Only the Frappe line names a record. The other services get one general sentence each,
        // without the page or issue from the link.
        QTest::newRow("every service linked")
            << true
            << QStringLiteral("HD-101 https://www.notion.so/Roadmap-1 https://linear.app/acme/issue/ENG-1 "
                              "https://airtable.com/appX/tblY")
            << QStringList{frappe(QStringLiteral("HD Ticket"), QStringLiteral("HD-101")),
                           QStringLiteral("- A Notion page is linked → open it fresh with the Notion tools."),
                           QStringLiteral("- A Linear issue is linked → fetch it fresh with linear_get_issue."),
                           QStringLiteral("- An Airtable record is linked → fetch it fresh with the Airtable tools.")};
        // Pages published under a subdomain of notion.site count as Notion pages too.
        QTest::newRow("published Notion site")
            << true << QStringLiteral("https://acme.notion.site/Handbook")
            << QStringList{QStringLiteral("- A Notion page is linked → open it fresh with the Notion tools.")};
        // Notion needs only its key; the others need the connectors feature.
        QTest::newRow("connectors off")
            << false << QStringLiteral("HD-101 https://notion.so/x https://linear.app/acme/issue/ENG-1")
            << QStringList{QStringLiteral("- A Notion page is linked → open it fresh with the Notion tools.")};
        QTest::newRow("domains are case-sensitive")
            << true << QStringLiteral("https://LINEAR.APP/acme/issue/ENG-1") << QStringList();
    }

    void referencedRecords()
    {
        QFETCH(bool, connectors);
        QFETCH(QString, question);
        QFETCH(QStringList, lines);
        EngineHarness engine;
        configureEveryConnector(engine);
        // Has to follow configureEveryConnector, which switches the feature on whatever the row
        // says.
        engine.labs.setEnabled(Labs::Feature::connectors, connectors);
        // The section is asked for directly and again through the prompt, so a difference between
        // the two shows up.
        const std::optional<QString> section = engine.viewModel->recordReferenceSection(question);
        const QString prompt = engine.viewModel->buildSystemPrompt(question, Mode::normal);
        // With nothing to list, the result is an absent value and not an empty text, and the
        // prompt has no heading either.
        if (lines.isEmpty()) {
            QVERIFY(!section);
            QVERIFY(!prompt.contains(QStringLiteral("## Records referenced")));
            return;
        }
        const QString expected = QStringLiteral("## Records referenced in this message — fetch each one fresh\n")
            + lines.join(QLatin1Char('\n'))
            + QStringLiteral("\nDo not reuse any record discussed earlier in this conversation.");
        // Comparing the optional itself lets a missing section fail here without being read.
        QCOMPARE(section, expected);
        QVERIFY(prompt.endsWith(QStringLiteral("\n\n") + expected));
    }

    // Without a usable site address the desk links are not read, but the ids still are.
    void siteWithoutHost()
    {
        // An address without a host gives no value at all, even though the text holds a
        // well-formed link.
        QCOMPARE(ErpRecordLink::parseERPLinks(QStringLiteral("https://erp.example.com/app/customer/X"),
                                              QStringLiteral("not a url")),
                 std::nullopt);
        EngineHarness engine;
        configureEveryConnector(engine);
        // Without a scheme this parses as a path, so it has no host, although the link below uses
        // that very word as its host. It replaces the valid address set one line earlier.
        engine.settings.setFrappeBaseURL(QStringLiteral("erp"));
        // If the link were read it would win over the id, as in the rows above, so the ticket line
        // shows that it was passed over.
        QVERIFY(engine.viewModel->recordReferenceSection(QStringLiteral("https://erp/app/customer/X and HD-123"))
                    ->contains(QStringLiteral("- Frappe HD Ticket HD-123 →")));
    }

    void doctypeForSlug_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("doctype");
        // This needs an entry of its own: capitalising each word would give Hd Ticket.
        QTest::newRow("known") << QStringLiteral("hd-ticket") << QStringLiteral("HD Ticket");
        QTest::newRow("known, two words") << QStringLiteral("delivery-note") << QStringLiteral("Delivery Note");
        QTest::newRow("unknown") << QStringLiteral("material-request") << QStringLiteral("Material Request");
        // Splitting at the hyphens leaves empty pieces at both ends and in the middle. They must
        // not turn into extra blanks.
        QTest::newRow("empty pieces dropped")
            << QStringLiteral("-purchase--receipt-") << QStringLiteral("Purchase Receipt");
        // Only the first character of a word is raised, and a digit has no capital, so 2fa stays
        // as it is while log becomes Log.
        QTest::newRow("digits") << QStringLiteral("2fa-log") << QStringLiteral("2fa Log");
    }

    void doctypeForSlug()
    {
        QFETCH(QString, slug);
        QFETCH(QString, doctype);
        QCOMPARE(ErpRecordLink::doctypeForSlug(slug), doctype);
    }
};

// Creates the application object and runs the slots. The include after it is needed because a
// class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestSystemPrompt)
#include "tst_systemprompt.moc"
