/*
 * Drives the company setup wizard through its view model, from typed answers through prompt and
 * generation to export and team save, and checks what arrives in settings, files and HTTP
 * requests. A test that needs a backend queues replies on a loopback server, builds a Wizard
 * around that server, acts on the view model and lets the QTRY macros spin the event loop until
 * the result shows. The reply is queued before the step that sends the request. The server is
 * replaced before each test and each data row, so queued replies and recorded requests do not leak
 * from one to the next.
 */
#include "companybundle.h"
#include "companysetupviewmodel.h"
#include "fakehttpserver.h"
#include "keychainhelper.h"
#include "ollamareplies.h"
#include "settingsstore.h"
#include "userdefaults.h"
#include "workspaceprovisioner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Step = CompanySetupViewModel::Step;
using Tone = CompanySetupViewModel::Tone;

namespace {

// Ends right after "Company: ", so a row's middle part has to begin with the company name. The
// prompt is compared as a whole, so a changed space or line feed here fails every row.
const QString promptHead = QStringLiteral(
    "You are a prompt engineer creating a system prompt for an AI support copilot.\n\nThe company has provided the "
    "following details:\n\nCompany: ");
// Begins with two line feeds of its own. A middle that ends in a line feed therefore gives three
// in a row before "Write", while one that ends in "Extra instructions: Thank them." gives two.
const QString promptTail = QStringLiteral(
    "\n\nWrite a support agent system prompt in markdown skill file format. It should:\n- Start with a brief "
    "description of the product so the agent understands context\n- Define the tone and communication style "
    "clearly\n- Describe the escalation process step by step\n- List any billing/refund rules the agent must "
    "follow\n- Include a short list of common issues and how to approach them\n- End with a reminder to always be "
    "honest if the answer isn't known\n\nWrite only the skill content (no meta-commentary). Use clear headings and "
    "bullet points.\nKeep it under 600 words \u2014 agents need to internalise this, not read a novel.");

// A reply line that asks for a tool instead of writing.
QByteArray toolCallLine()
{
    const QJsonObject call{{QStringLiteral("function"),
                            QJsonObject{{QStringLiteral("name"), QStringLiteral("search_knowledge_base")},
                                        {QStringLiteral("arguments"),
                                         QJsonObject{{QStringLiteral("query"), QStringLiteral("refunds")}}}}}};
    // The content is empty, so this line adds nothing to the written text, and done is false, so
    // the reply goes on after it.
    const QJsonObject line{{QStringLiteral("model"), QStringLiteral("llama3.2")},
                           {QStringLiteral("message"),
                            QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                                        {QStringLiteral("content"), QString()},
                                        {QStringLiteral("tool_calls"), QJsonArray{call}}}},
                           {QStringLiteral("done"), false}};
    // The reply is newline-delimited JSON, one object per line. The compact form keeps the object
    // on a single line and the added line feed ends it; indented output would break it into
    // several lines.
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

// Picks the recorded requests with exactly this path and copies them out in the order the server
// lists them. The team save test depends on that order when it takes the last push as the
// successful one.
QList<RecordedRequest> requestsTo(const FakeHttpServer &server, const QString &path)
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : server.requests()) {
        if (request.path() == path)
            found.append(request);
    }
    return found;
}

// The wizard over real settings in a file of its own, the local model server on loopback as the
// backend, and a workspace of its own whose service is the same loopback server.
struct Wizard {
    // Declared first because the settings file path is built from it, and destroyed last, so the
    // folder is removed only after the members that use it are gone.
    QTemporaryDir home;
    UserDefaults defaults{home.filePath(QStringLiteral("settings.ini"))};
    SettingsStore settings{defaults};
    WorkspaceProvisioner workspace{defaults};
    // Holds plain pointers to settings and workspace, set in the constructor. Being declared after
    // both, it is destroyed before them.
    CompanySetupViewModel vm;
    // Without a value the dialog counts as cancelled, which is the state a new Wizard starts in.
    std::optional<QString> chosenPath;  // what the save dialog answers
    // Gathers one name per dialog, cancelled ones included, since the name is appended before the
    // answer is given.
    QStringList proposedNames;

    explicit Wizard(FakeHttpServer &server)
    {
        settings.setSelectedBackend(AIBackend::ollama);
        settings.setOllamaBaseURL(server.baseUrl());
        settings.setOllamaModel(QStringLiteral("llama3.2"));
        // Written straight to the defaults under the service key, before the view model gets the
        // workspace, so chat requests and team saves both end up at the same loopback server.
        defaults.setString(WorkspaceProvisioner::serviceBaseURLKey, server.baseUrl());
        vm.setSettingsStore(&settings);
        vm.setWorkspace(&workspace);
        // A short pause lets the edit test see the delayed store soon. That test later raises it
        // to 60000 to keep an edit pending.
        vm.setEditPause(50);
        // The lambda captures this, so a Wizard must stay at one address while its view model can
        // still call it. The tests keep it on the stack or behind a unique_ptr and do not move it.
        vm.setSavePick([this](QString proposed) -> QCoro::Task<std::optional<QString>> {
            proposedNames.append(proposed);
            // A copy: g++ 12 moves from a member named in co_return.
            const std::optional<QString> answer = chosenPath;
            co_return answer;
        });
    }

    // Gives just what the first two steps ask for: name and description for Basics, escalation for
    // Support. The product name stays empty, so the export falls back to the company name.
    void answerAll()
    {
        vm.setCompanyName(QStringLiteral("Corvanel"));
        vm.setProductDescription(QStringLiteral("Fleet tracking for delivery firms."));
        vm.setEscalationProcess(QStringLiteral("Open a ticket after five minutes."));
    }
    // Answers, walks to the tone step and generates.
    void generate()
    {
        answerAll();
        vm.next();
        vm.next();
        // A failed comparison returns from generate() only, so the calling test carries on and may
        // report further failures that stem from this one.
        QCOMPARE(vm.step(), Step::Tone);
        // The third next() is the one that starts the generation. It returns at once with the
        // wizard in the Generating step, so callers have to wait for the outcome.
        vm.next();
    }
};

}  // namespace

// Qt Test runs the private slots as tests in declaration order. A slot ending in _data supplies
// the rows for the slot of the same name, and init() runs before each test and each row.
class TestCompanySetup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // If the server does not listen, the check fails here and Qt Test skips the test body, so no
    // test runs against a dead address.
    void init()
    {
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->isListening());
    }

    void stepsAndTonesHaveTheirRawValues()
    {
        // Raw step values run from 0 to 4. The numbers just outside, 5 and -1, give no step
        // instead of being clamped to the nearest one.
        QCOMPARE(CompanySetupViewModel::stepFromRawValue(0), Step::Basics);
        QCOMPARE(CompanySetupViewModel::stepFromRawValue(4), Step::Preview);
        QCOMPARE(CompanySetupViewModel::stepFromRawValue(5), std::nullopt);
        QCOMPARE(CompanySetupViewModel::stepFromRawValue(-1), std::nullopt);
        QCOMPARE(CompanySetupViewModel::toneFromRawValue(QStringLiteral("Technical")), Tone::Technical);
        // The lookup is case-sensitive: "Technical" is found and "technical" is not.
        QCOMPARE(CompanySetupViewModel::toneFromRawValue(QStringLiteral("technical")), std::nullopt);
        QCOMPARE(CompanySetupViewModel::toneDescription(Tone::Friendly),
                 QStringLiteral("Warm, approachable, conversational"));
        QCOMPARE(CompanySetupViewModel::toneDescription(Tone::Professional),
                 QStringLiteral("Clear, formal, business-like"));
        CompanySetupViewModel fresh;
        QCOMPARE(fresh.step(), Step::Basics);
        QCOMPARE(fresh.tone(), Tone::Professional);
    }

    // The step column is also the number of next() calls the test makes, so 0 checks Basics, 1
    // Support and 2 Tone.
    void canAdvance_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("escalation");
        QTest::addColumn<bool>("expected");
        QTest::newRow("basics, nothing") << 0 << ""
                                         << ""
                                         << "" << false;
        QTest::newRow("basics, only a name") << 0 << "Corvanel"
                                             << ""
                                             << "" << false;
        QTest::newRow("basics, only a description") << 0 << ""
                                                    << "Tracks fleets."
                                                    << "" << false;
        QTest::newRow("basics, both, no product name") << 0 << "Corvanel"
                                                       << "Tracks fleets."
                                                       << "" << true;
        // Only emptiness counts, as the answers are not trimmed: three spaces and a lone line feed
        // are enough to go on.
        QTest::newRow("basics, a name of spaces counts") << 0 << "   "
                                                         << "\n"
                                                         << "" << true;
        // This row and the next show that Support looks at the escalation alone. A filled name and
        // description do not help here, and empty ones do not hinder there.
        QTest::newRow("support, no escalation") << 1 << "Corvanel"
                                                << "Tracks fleets."
                                                << "" << false;
        QTest::newRow("support, escalation") << 1 << ""
                                             << ""
                                             << "Ticket it." << true;
        QTest::newRow("support, escalation of a line feed") << 1 << ""
                                                            << ""
                                                            << "\n"
                                                            << true;
        QTest::newRow("tone, always") << 2 << ""
                                      << ""
                                      << "" << true;
    }
    void canAdvance()
    {
        QFETCH(int, step);
        QFETCH(QString, company);
        QFETCH(QString, description);
        QFETCH(QString, escalation);
        QFETCH(bool, expected);
        CompanySetupViewModel vm;
        // The walk comes before any answer is set, so it also proves that next() moves on while
        // canAdvance() is false. At most two calls are made, which stops at Tone and starts no
        // generation.
        for (int i = 0; i < step; ++i)
            vm.next();  // does not ask canAdvance
        QCOMPARE(int(vm.step()), step);
        vm.setCompanyName(company);
        vm.setProductDescription(description);
        vm.setEscalationProcess(escalation);
        QCOMPARE(vm.canAdvance(), expected);
    }

    void nextAndBackWalkTheSteps()
    {
        CompanySetupViewModel vm;
        // Connected before the first change so that no signal is missed.
        QSignalSpy advance(&vm, &CompanySetupViewModel::canAdvanceChanged);
        // Going back from the first step stays there and does not wrap round or fall below Basics.
        vm.back();
        QCOMPARE(vm.step(), Step::Basics);
        QCOMPARE(vm.forwardTitle(), QStringLiteral("Continue"));
        QVERIFY(!vm.backShown());
        vm.setCompanyName(QStringLiteral("Corvanel"));
        vm.setProductDescription(QStringLiteral("Tracks fleets."));
        // Two setters, one signal: the name alone leaves canAdvance() false, and only the
        // description turns it true. The signal reports a changed result, not each changed answer.
        QCOMPARE(advance.count(), 1);
        vm.next();
        QCOMPARE(vm.step(), Step::Support);
        // The result belongs to the current step: it was true in Basics and is false in Support,
        // where no escalation has been given yet.
        QVERIFY(!vm.canAdvance());
        QVERIFY(vm.backShown());
        vm.back();
        QCOMPARE(vm.step(), Step::Basics);
        vm.next();
        vm.next();
        QCOMPARE(vm.step(), Step::Tone);
        QCOMPARE(vm.forwardTitle(), QStringLiteral("Generate"));
        QVERIFY(vm.canAdvance());
        QVERIFY(vm.footerShown());
    }

    // Each row spells out the variable middle of the prompt. The fixed answers are the company,
    // the description with a space at both ends and the escalation, all set by the test itself.
    void buildPrompt_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("refund");
        QTest::addColumn<QString>("issues");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("middle");  // from the product line to the tone line's end
        const QString common = QStringLiteral("Corvanel\nProduct: ");
        // The company name stands in for the missing product. Each optional line brings its own
        // line feed when present and leaves only the separator when absent, so with neither refund
        // nor issues exactly three line feeds follow "Ticket it.".
        QTest::newRow("no product name, nothing optional") << ""
                                                           << ""
                                                           << "" << int(Tone::Professional) << ""
                                                           << common
                + QStringLiteral("Corvanel\nWhat it does:  Tracks fleets. \n\nEscalation process: Ticket it.\n\n\n"
                                 "Desired tone: Professional \u2014 Clear, formal, business-like\n");
        // With everything given, one blank line stands between the refund and the issues and one
        // before the tone. The extra instructions end the middle without a line feed.
        QTest::newRow("everything") << "Corvanel Go"
                                    << "14 days."
                                    << "GPS lag" << int(Tone::Technical) << "Thank them."
                                    << common
                + QStringLiteral("Corvanel Go\nWhat it does:  Tracks fleets. \n\nEscalation process: Ticket it.\n"
                                 "Refund/billing policy: 14 days.\n\nCommon issues agents handle: GPS lag\n\n"
                                 "Desired tone: Technical \u2014 Precise, detailed, jargon-comfortable\n"
                                 "Extra instructions: Thank them.");
        // With the refund alone, one line feed stands before it and three after it: its own, the
        // separator of the absent issues and the one before the tone.
        QTest::newRow("refund only, friendly") << ""
                                               << "None."
                                               << "" << int(Tone::Friendly) << ""
                                               << common
                + QStringLiteral("Corvanel\nWhat it does:  Tracks fleets. \n\nEscalation process: Ticket it.\n"
                                 "Refund/billing policy: None.\n\n\n"
                                 "Desired tone: Friendly \u2014 Warm, approachable, conversational\n");
        // Nothing is trimmed: "  Go  " keeps its spaces, and an extra instruction of a single line
        // feed is not empty, so its label is still written. With the issues alone, two line feeds
        // stand before them and two after.
        QTest::newRow("issues only, answers kept as typed") << "  Go  "
                                                            << ""
                                                            << "a\nb" << int(Tone::Professional) << "\n"
                                                            << common
                + QStringLiteral("  Go  \nWhat it does:  Tracks fleets. \n\nEscalation process: Ticket it.\n\n"
                                 "Common issues agents handle: a\nb\n\n"
                                 "Desired tone: Professional \u2014 Clear, formal, business-like\n"
                                 "Extra instructions: \n");
    }
    void buildPrompt()
    {
        QFETCH(QString, product);
        QFETCH(QString, refund);
        QFETCH(QString, issues);
        QFETCH(int, tone);
        QFETCH(QString, extra);
        QFETCH(QString, middle);
        CompanySetupViewModel vm;
        vm.setCompanyName(QStringLiteral("Corvanel"));
        vm.setProductName(product);
        vm.setProductDescription(QStringLiteral(" Tracks fleets. "));
        vm.setEscalationProcess(QStringLiteral("Ticket it."));
        vm.setRefundPolicy(refund);
        vm.setCommonIssues(issues);
        vm.setTone(Tone(tone));
        vm.setExtraInstructions(extra);
        // No settings store or server is attached, so the prompt depends on the answers alone.
        QCOMPARE(vm.buildPrompt(), promptHead + middle + promptTail);
    }

    void theBundleIsSortedJsonWithEveryKey()
    {
        // The version and the onboarding questions are left unset, so the checks for 1 and for
        // three questions below test the defaults of a new bundle.
        CompanyBundle bundle;
        bundle.company = QStringLiteral("Corvanel");
        bundle.product = QStringLiteral("Corvanel Go");
        bundle.skill = QStringLiteral("# Support\n- Be kind");
        bundle.tone = QStringLiteral("Friendly");
        const QByteArray bytes = bundle.encode();
        QVERIFY(bytes.contains('\n'));  // pretty-printed
        const QJsonObject object = QJsonDocument::fromJson(bytes).object();
        // QJsonObject returns its keys sorted whatever the order in the text, so this proves only
        // which keys exist. The loop below checks the order in the bytes.
        QCOMPARE(object.keys(),
                 (QStringList{"agentOnboardingQuestions", "company", "product", "skill", "tone", "version"}));
        // Starts at -1 so that any found position passes for the first key. A key that is not
        // found gives -1 as well, which is never greater than last, so it fails too.
        qsizetype last = -1;
        for (const QString &key : object.keys()) {
            // The quotes are part of the search, so a key name inside a longer word does not
            // match.
            const qsizetype at = bytes.indexOf('"' + key.toUtf8() + '"');
            QVERIFY2(at > last, qPrintable(key));
            last = at;
        }
        QCOMPARE(object.value(QStringLiteral("version")).toInt(), 1);
        QCOMPARE(object.value(QStringLiteral("agentOnboardingQuestions")).toArray().size(), 3);
        QCOMPARE(CompanyBundle::decode(bytes), bundle);

        // Decoding is all or nothing: one missing key yields no bundle, not one with a default
        // tone.
        QJsonObject missing = object;
        missing.remove(QStringLiteral("tone"));
        QCOMPARE(CompanyBundle::decode(QJsonDocument(missing).toJson()), std::nullopt);
        QJsonObject wrongType = object;
        // The text "1" is not converted to the number 1; a value of the wrong type rejects the
        // whole bundle.
        wrongType.insert(QStringLiteral("version"), QStringLiteral("1"));
        QCOMPARE(CompanyBundle::decode(QJsonDocument(wrongType).toJson()), std::nullopt);
    }

    void theProposedFileNameStaysInTheFolder_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a name") << "Corvanel"
                                << "Corvanel-Support.velnora";
        // An empty name is replaced by "Company", so the file name never starts with the bare
        // suffix.
        QTest::newRow("no name") << ""
                                 << "Company-Support.velnora";
        QTest::newRow("spaces kept") << " Acme Co "
                                     << " Acme Co -Support.velnora";
        // Each slash and backslash becomes a hyphen while the dots stay, so "../etc/x\y" turns
        // into the single name "..-etc-x-y" and no longer climbs out of the folder.
        QTest::newRow("separators") << "../etc/x\\y"
                                    << "..-etc-x-y-Support.velnora";
        // Each control character becomes one hyphen. The last one meets the hyphen of the suffix,
        // hence the two in "C--Support".
        QTest::newRow("control characters") << "A\nB\tC\x01"
                                            << "A-B-C--Support.velnora";
    }
    void theProposedFileNameStaysInTheFolder()
    {
        QFETCH(QString, company);
        QFETCH(QString, expected);
        QCOMPARE(CompanyBundle::proposedFileName(company), expected);
    }

    // One user message and no tools; the text is trimmed and becomes the company context, while a
    // requested tool call is passed over. The draft grows as the model writes.
    void theSkillIsGeneratedFromTheAnswers()
    {
        // The joined text is "\n  # Corvanel support\n- Be kind\n\n". Trimming takes the outer
        // white space only, so the line feed between the two lines survives.
        m_server->enqueue(
            QStringLiteral("/api/chat"),
            OllamaReplies::ndjson({OllamaReplies::chatLine(QStringLiteral("\n  # Corvanel support\n")), toolCallLine(),
                                   OllamaReplies::chatLine(QStringLiteral("- Be kind\n\n")),
                                   OllamaReplies::chatLine(QString(), true)}));
        Wizard wizard(*m_server);
        // An older value makes it visible that the new skill replaces the context and is not added
        // to it.
        wizard.settings.setCompanyContext(QStringLiteral("earlier"));
        QSignalSpy drafts(&wizard.vm, &CompanySetupViewModel::draftChanged);
        wizard.generate();
        // Checked before the event loop has run, so the step and the flag must change within
        // next() itself and not when the reply arrives.
        QCOMPARE(wizard.vm.step(), Step::Generating);
        QVERIFY(wizard.vm.isGenerating());
        QVERIFY(!wizard.vm.footerShown());
        QTRY_COMPARE(wizard.vm.step(), Step::Preview);
        QVERIFY(!wizard.vm.isGenerating());
        QCOMPARE(wizard.vm.generatedSkill(), QStringLiteral("# Corvanel support\n- Be kind"));
        QCOMPARE(wizard.settings.companyContext(), wizard.vm.generatedSkill());
        // Reads the stored key directly, which shows that the skill reached the defaults and not
        // just the settings object.
        QCOMPARE(wizard.defaults.string(QStringLiteral("companyContext")),
                 std::optional<QString>(wizard.vm.generatedSkill()));
        QVERIFY(wizard.vm.generationError().isEmpty());
        // A lower bound only: two reply lines carry text, and further changes of the draft are
        // allowed.
        QVERIFY(drafts.count() >= 2);

        const QList<RecordedRequest> chats = requestsTo(*m_server, QStringLiteral("/api/chat"));
        // A single request also shows that the tool call was not answered with a second round.
        QCOMPARE(chats.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(chats.first().body).object();
        const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().toObject().value(QStringLiteral("role")).toString(), QStringLiteral("user"));
        // The answers have not changed since the request, so building the prompt again gives the
        // text that was sent.
        QCOMPARE(messages.first().toObject().value(QStringLiteral("content")).toString(), wizard.vm.buildPrompt());
        // A missing key reads as an empty array, so leaving tools out and sending none both pass.
        QVERIFY(body.value(QStringLiteral("tools")).toArray().isEmpty());
    }

    // Nothing written, or a failed request: the wizard is back on the tone step with the reason,
    // and the company context keeps what it held.
    void aFailedGenerationKeepsTheContext_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("text");
        QTest::newRow("white space only") << false << " \n\t\n";
        QTest::newRow("nothing at all") << false << "";
        QTest::newRow("the server refuses") << true << "";
    }
    void aFailedGenerationKeepsTheContext()
    {
        QFETCH(bool, refused);
        QFETCH(QString, text);
        if (refused)
            m_server->enqueue(QStringLiteral("/api/chat"), FakeResponse::reply(500, R"({"error":"model crashed"})"));
        else
            m_server->enqueue(QStringLiteral("/api/chat"), OllamaReplies::answer(text));
        Wizard wizard(*m_server);
        wizard.settings.setCompanyContext(QStringLiteral("earlier"));
        wizard.generate();
        // generate() leaves the wizard in Generating, so this waits for the return to Tone and is
        // not met by the earlier pass through that step.
        QTRY_COMPARE(wizard.vm.step(), Step::Tone);
        QVERIFY(!wizard.vm.isGenerating());
        QVERIFY(!wizard.vm.generationError().isEmpty());
        // The exact text is fixed only for an empty answer. For the refusal it is enough that some
        // reason is shown.
        if (!refused)
            QCOMPARE(wizard.vm.generationError(), CompanySetupViewModel::emptyGenerationError);
        QCOMPARE(wizard.settings.companyContext(), QStringLiteral("earlier"));
        QVERIFY(wizard.vm.generatedSkill().isEmpty());

        // A new try starts without the old reason.
        m_server->enqueue(QStringLiteral("/api/chat"), OllamaReplies::answer(QStringLiteral("# Skill")));
        // One next() is enough for the retry, since the wizard is on the tone step and still has
        // its answers. The old reason must be gone right after the call, before any reply can
        // arrive.
        wizard.vm.next();
        QVERIFY(wizard.vm.generationError().isEmpty());
        QTRY_COMPARE(wizard.vm.step(), Step::Preview);
        QCOMPARE(wizard.settings.companyContext(), QStringLiteral("# Skill"));
    }

    // Stop ends the wait at once; what the model writes afterwards is not taken.
    void stoppingKeepsNothing()
    {
        // The server sends the first line and keeps the closing one back until release(), which
        // holds the generation midway for as long as the test needs.
        FakeResponse held = OllamaReplies::ndjson({OllamaReplies::chatLine(QStringLiteral("# Half"))});
        held.thenHeld(OllamaReplies::chatLine(QStringLiteral(" done"), true));
        m_server->enqueue(QStringLiteral("/api/chat"), held);
        Wizard wizard(*m_server);
        wizard.settings.setCompanyContext(QStringLiteral("earlier"));
        wizard.generate();
        // Waiting for the draft makes sure that text has already arrived, so the stop hits a
        // running reply and not one yet to start.
        QTRY_COMPARE(wizard.vm.draft(), QStringLiteral("# Half"));
        wizard.vm.stopGeneration();
        QCOMPARE(wizard.vm.step(), Step::Tone);
        QVERIFY(!wizard.vm.isGenerating());
        // A stop by the user is not a failure, so it returns to the tone step without a reason.
        QVERIFY(wizard.vm.generationError().isEmpty());
        QVERIFY(wizard.vm.draft().isEmpty());
        m_server->release();
        // The test looks for something that must not happen, so there is no state to wait for. The
        // fixed wait gives the released line time to arrive and be ignored.
        QTest::qWait(300);
        QCOMPARE(wizard.vm.step(), Step::Tone);
        QCOMPARE(wizard.settings.companyContext(), QStringLiteral("earlier"));
        QVERIFY(wizard.vm.generatedSkill().isEmpty());
    }

    // A wizard left while the model writes: the skill still becomes the company context.
    void aWizardLeftMidwayStillStoresTheSkill()
    {
        FakeResponse held = OllamaReplies::ndjson({OllamaReplies::chatLine(QStringLiteral("# Half"))});
        held.thenHeld(OllamaReplies::chatLine(QStringLiteral(" done\n"), true));
        m_server->enqueue(QStringLiteral("/api/chat"), held);
        Wizard wizard(*m_server);
        // A separate view model on the same settings, so it can be destroyed alone while the
        // settings it writes to live on in the Wizard.
        auto vm = std::make_unique<CompanySetupViewModel>();
        vm->setSettingsStore(&wizard.settings);
        vm->setCompanyName(QStringLiteral("Corvanel"));
        vm->setProductDescription(QStringLiteral("Tracks fleets."));
        vm->setEscalationProcess(QStringLiteral("Ticket it."));
        for (int i = 0; i < 3; ++i)
            vm->next();
        QTRY_COMPARE(vm->draft(), QStringLiteral("# Half"));
        // Destroys the view model while its request is still open. The rest of the reply arrives
        // only after this.
        vm.reset();
        m_server->release();
        // The part from before the destruction and the part from after it are joined and then
        // trimmed: "# Half" and " done\n" give "# Half done".
        QTRY_COMPARE(wizard.settings.companyContext(), QStringLiteral("# Half done"));
    }

    // The preview's edits reach the company context once typing pauses, and go out with the
    // export; an edit still pending when the wizard goes is stored then.
    void editsInThePreviewReachTheContextAndTheExport()
    {
        m_server->enqueue(QStringLiteral("/api/chat"), OllamaReplies::answer(QStringLiteral("# Skill")));
        auto wizard = std::make_unique<Wizard>(*m_server);
        wizard->generate();
        QTRY_COMPARE(wizard->vm.step(), Step::Preview);
        wizard->vm.setGeneratedSkill(QStringLiteral("# Skill\n- edited"));
        // Right after the edit the context still holds the generated text, so the store is delayed
        // and not made on each change.
        QCOMPARE(wizard->settings.companyContext(), QStringLiteral("# Skill"));
        QTRY_COMPARE(wizard->settings.companyContext(), QStringLiteral("# Skill\n- edited"));

        // The folder "out" does not exist yet, so the export has to create it before it can write
        // the file.
        wizard->chosenPath = wizard->home.filePath(QStringLiteral("out/Corvanel-Support.velnora"));
        wizard->vm.exportBundle();
        QTRY_VERIFY(QFile::exists(*wizard->chosenPath));
        QCOMPARE(wizard->proposedNames, QStringList{QStringLiteral("Corvanel-Support.velnora")});
        QFile file(*wizard->chosenPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<CompanyBundle> bundle = CompanyBundle::decode(file.readAll());
        QVERIFY(bundle);
        QCOMPARE(bundle->skill, QStringLiteral("# Skill\n- edited"));
        QCOMPARE(bundle->company, QStringLiteral("Corvanel"));
        // No product name was entered, so the bundle carries the company name, as the prompt does.
        QCOMPARE(bundle->product, QStringLiteral("Corvanel"));
        QCOMPARE(bundle->tone, QStringLiteral("Professional"));
        QCOMPARE(bundle->agentOnboardingQuestions, CompanyBundle::onboardingQuestions());
        QVERIFY(wizard->vm.exportError().isEmpty());

        // With so long a pause the timer cannot fire during the test, so the value found below can
        // only come from detaching the store.
        wizard->vm.setEditPause(60000);
        wizard->vm.setGeneratedSkill(QStringLiteral("# Skill\n- last words"));
        UserDefaults *defaults = &wizard->defaults;
        wizard->vm.setSettingsStore(nullptr);  // as when the wizard goes
        QCOMPARE(defaults->string(QStringLiteral("companyContext")),
                 std::optional<QString>(QStringLiteral("# Skill\n- last words")));
    }

    // A cancelled dialog writes nothing; a folder that cannot be written shows the failure and
    // leaves the file there as it was.
    void aFailedExportSaysSo()
    {
        // No path is chosen, so the first export is cancelled, and no company is entered, so the
        // proposed name uses "Company".
        Wizard wizard(*m_server);
        wizard.vm.exportBundle();
        QTRY_COMPARE(wizard.proposedNames, QStringList{QStringLiteral("Company-Support.velnora")});
        QVERIFY(wizard.vm.exportError().isEmpty());

        const QString folder = wizard.home.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Company-Support.velnora");
        {
            // The inner block closes the file, which writes its content out before the folder is
            // locked.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old bundle");
        }
        // Read and execute without write: the folder can be entered and its file read, but no file
        // can be created in it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // A user such as root is not held back by permission bits, so the test tries to create a
        // file to learn whether the lock works here.
        QFile probe(folder + QStringLiteral("/probe"));
        const bool folderLocked = !probe.open(QIODevice::WriteOnly);
        probe.close();
        probe.remove();
        // Write permission comes back before the branches, because the fallback has to delete the
        // folder and its content.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!folderLocked) {
            // This user writes anywhere: a folder that is a file stops everyone.
            QFile::remove(path);
            QVERIFY(QDir(folder).removeRecursively());
            // A plain file now bears the folder's name, so the chosen path lies below a file and
            // cannot be created by any user. It gets the same content as the old bundle, so one
            // check at the end serves both cases.
            QFile plain(folder);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("old bundle");
            wizard.chosenPath = folder + QStringLiteral("/Company-Support.velnora");
        } else {
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            wizard.chosenPath = path;
        }
        wizard.vm.exportBundle();
        QTRY_VERIFY(wizard.vm.exportError().startsWith(QStringLiteral("Export failed: ")));
        // The prefix must be followed by some cause. Its wording is left open because it may
        // differ between systems.
        QVERIFY(wizard.vm.exportError().size() > QStringLiteral("Export failed: ").size());
        // Without write permission the temporary folder could not be cleared away at the end of
        // the test.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The survivor is the old bundle in the locked folder or, in the fallback, the plain file
        // that took the folder's place.
        QFile left(folderLocked ? path : folder);
        QVERIFY(left.open(QIODevice::ReadOnly));
        QCOMPARE(left.readAll(), QByteArray("old bundle"));

        // A good place clears the message.
        wizard.chosenPath = wizard.home.filePath(QStringLiteral("Company-Support.velnora"));
        wizard.vm.exportBundle();
        QTRY_VERIFY(wizard.vm.exportError().isEmpty());
        QVERIFY(QFile::exists(*wizard.chosenPath));
    }

    // The admin's save sends the skill as edited, with the Frappe address only when one is set; a
    // refusal says so, and the next good save clears it.
    void anAdminSavesTheSkillToTheTeam_data()
    {
        QTest::addColumn<QString>("frappe");
        QTest::newRow("no Frappe address") << "";
        QTest::newRow("a Frappe address") << "https://erp.example.com";
    }
    void anAdminSavesTheSkillToTheTeam()
    {
        QFETCH(QString, frappe);
        // The identity token is in the keychain before the Wizard and its workspace are built.
        QVERIFY(KeychainHelper::save(QStringLiteral("identity-token"), WorkspaceProvisioner::identityAccount));
        Wizard wizard(*m_server);
        wizard.settings.setFrappeBaseURL(frappe);
        wizard.workspace.setMembership(WorkspaceProvisioner::Role::admin, QStringLiteral("Corvanel"));
        QVERIFY(wizard.vm.canSaveToTeam());
        // Set without any generation, so what the save sends is the text currently in the preview.
        wizard.vm.setGeneratedSkill(QStringLiteral("# Team skill"));

        m_server->enqueue(QStringLiteral("/api/workspace/config"), FakeResponse::reply(403, "{}"));
        wizard.vm.startSaveToTeam();
        // The flag is already up when the call returns, before the event loop has handled any
        // reply.
        QVERIFY(wizard.vm.savingToTeam());
        QTRY_VERIFY(!wizard.vm.savingToTeam());
        QVERIFY(!wizard.vm.savedToTeam());
        QCOMPARE(wizard.vm.teamSaveError(), CompanySetupViewModel::teamSaveFailure);

        m_server->enqueue(QStringLiteral("/api/workspace/config"), FakeResponse::reply(200, "{}"));
        wizard.vm.startSaveToTeam();
        // The old refusal disappears as the new save starts, not only when it succeeds.
        QVERIFY(wizard.vm.teamSaveError().isEmpty());
        QTRY_VERIFY(wizard.vm.savedToTeam());
        QVERIFY(!wizard.vm.savingToTeam());

        const QList<RecordedRequest> pushes = requestsTo(*m_server, QStringLiteral("/api/workspace/config"));
        // The refused push is recorded too, so there are two, and the last one is the accepted
        // save.
        QCOMPARE(pushes.size(), 2);
        const QJsonObject body = QJsonDocument::fromJson(pushes.last().body).object();
        QCOMPARE(body.value(QStringLiteral("companySkill")).toString(), QStringLiteral("# Team skill"));
        // Without an address the key is left out altogether and not sent with an empty value.
        if (frappe.isEmpty())
            QVERIFY(!body.contains(QStringLiteral("toolConfigs")));
        else
            QCOMPARE(body.value(QStringLiteral("toolConfigs")).toObject(),
                     (QJsonObject{{QStringLiteral("frappeBaseURL"), frappe}}));
    }

    void aMemberSendsNothing()
    {
        // The token is present here as well, so the role alone accounts for the refusal to save.
        QVERIFY(KeychainHelper::save(QStringLiteral("identity-token"), WorkspaceProvisioner::identityAccount));
        Wizard wizard(*m_server);
        wizard.workspace.setMembership(WorkspaceProvisioner::Role::member, QStringLiteral("Corvanel"));
        QSignalSpy team(&wizard.vm, &CompanySetupViewModel::teamChanged);
        QVERIFY(!wizard.vm.canSaveToTeam());
        wizard.vm.setGeneratedSkill(QStringLiteral("# Team skill"));
        wizard.vm.startSaveToTeam();
        // A fixed wait, since nothing is expected to happen; a request sent late would still be
        // recorded before the check.
        QTest::qWait(200);
        QVERIFY(!wizard.vm.savingToTeam());
        QVERIFY(!wizard.vm.savedToTeam());
        QVERIFY(m_server->requests().isEmpty());
        // The role changes on the workspace the view model already holds. It has to announce that
        // itself, so a view that shows the save button can follow.
        wizard.workspace.setMembership(WorkspaceProvisioner::Role::admin, QStringLiteral("Corvanel"));
        QVERIFY(team.count() >= 1);
        QVERIFY(wizard.vm.canSaveToTeam());
    }

private:
    // Owned by the class because it has to outlive the Wizard that each test builds on its
    // address. init() puts a new one in place for the next test.
    std::unique_ptr<FakeHttpServer> m_server;
};

// Supplies main() with the application object whose event loop the timers, the network and the
// QTRY waits run on. The moc file is included after it because the Q_OBJECT class is defined in
// this source and not in a header.
QTEST_MAIN(TestCompanySetup)
#include "tst_companysetup.moc"
