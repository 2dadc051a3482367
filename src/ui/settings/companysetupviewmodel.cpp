// g++ 12 wrongly sees a moved event variant as possibly uninitialised when it inlines the
// stream's next() here.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "companysetupviewmodel.h"

#include "chatmessage.h"
#include "jsonwriter.h"
#include "modelturn.h"
#include "settingsenvironment.h"
#include "streamerror.h"

#include <array>

namespace {

// The texts of one tone. They are read as Latin-1, so they must stay within that character set.
// The name serves both as the label shown and as the raw value that toneFromRawValue looks up.
struct ToneEntry {
    const char *name;
    const char *description;
    const char *symbol;
};

// The order must follow the Tone enum, because entry() uses the enum's number as the index:
// Professional is 1 and finds the second row. A new tone needs its row at the same place.
constexpr std::array<ToneEntry, 3> tones{{
    {"Friendly", "Warm, approachable, conversational", "smile"},
    {"Professional", "Clear, formal, business-like", "briefcase"},
    {"Technical", "Precise, detailed, jargon-comfortable", "code"},
}};

const ToneEntry &entry(CompanySetupViewModel::Tone tone)
{
    return tones[size_t(tone)];
}

}  // namespace

const QString CompanySetupViewModel::emptyGenerationError = QStringLiteral("The model returned no text. Try again.");
const QString CompanySetupViewModel::teamSaveFailure
    = QStringLiteral("Couldn't save to your team. Check your connection and that you're the workspace admin.");

CompanySetupViewModel::CompanySetupViewModel(QObject *parent) : QObject(parent) {}

// A generation still running goes on: its skill still becomes the company context.
CompanySetupViewModel::~CompanySetupViewModel() = default;

std::optional<CompanySetupViewModel::Step> CompanySetupViewModel::stepFromRawValue(int value)
{
    // The steps are numbered from 0, so 4 gives Preview while 5 and -1 give nothing. stepCount has
    // to grow with the enum.
    if (value < 0 || value >= stepCount)
        return std::nullopt;
    return Step(value);
}

QString CompanySetupViewModel::displayName(Tone tone)
{
    return QLatin1String(entry(tone).name);
}

QString CompanySetupViewModel::toneDescription(Tone tone)
{
    return QLatin1String(entry(tone).description);
}

QString CompanySetupViewModel::toneSymbol(Tone tone)
{
    return QLatin1String(entry(tone).symbol);
}

std::optional<CompanySetupViewModel::Tone> CompanySetupViewModel::toneFromRawValue(const QString &text)
{
    // The comparison is exact and minds the case: "Technical" gives the third tone, "technical"
    // none.
    for (size_t i = 0; i < tones.size(); ++i) {
        if (text == QLatin1String(tones[i].name))
            return Tone(i);
    }
    return std::nullopt;
}

SettingsEnvironment *CompanySetupViewModel::environment() const
{
    return m_environment;
}

void CompanySetupViewModel::setEnvironment(SettingsEnvironment *environment)
{
    if (m_environment == environment)
        return;
    m_environment = environment;
    // A null environment leaves the store, the workspace and the save dialog of the one before in
    // place.
    if (environment) {
        setSettingsStore(environment->settingsStore());
        setWorkspace(environment->workspace());
        setSavePick(environment->bundleSavePick());
    }
    Q_EMIT environmentChanged();
}

void CompanySetupViewModel::setSettingsStore(SettingsStore *store)
{
    if (m_store == store)
        return;
    // This comes before m_store changes, and the old edit holds its own pointer to the old store,
    // so a pending text goes to the store it was typed for.
    delete m_contextEdit;  // stores an edit still pending
    m_contextEdit = nullptr;
    m_store = store;
    if (!store)
        return;
    // The two functions capture a guarded pointer to this store rather than reading m_store, so
    // they stay bound to it and do nothing once it is gone.
    const QPointer<SettingsStore> target(store);
    m_contextEdit = new DeferredCredential([target] { return target ? target->companyContext() : QString(); },
                                           [target](const QString &text) {
                                               if (target)
                                                   target->setCompanyContext(text);
                                           },
                                           this);
    m_contextEdit->setPause(m_editPauseMs);
}

void CompanySetupViewModel::setWorkspace(WorkspaceProvisioner *workspace)
{
    if (m_workspace == workspace)
        return;
    // Otherwise the previous workspace's role changes would still be announced as this one's.
    QObject::disconnect(m_roleConnection);
    m_workspace = workspace;
    if (workspace)
        m_roleConnection
            = connect(workspace, &WorkspaceProvisioner::roleChanged, this, &CompanySetupViewModel::teamChanged);
    // canSaveToTeam reads the workspace directly, so a new one, or none, can change it without any
    // role change.
    Q_EMIT teamChanged();
}

void CompanySetupViewModel::setEditPause(int milliseconds)
{
    // Kept as well as passed on, so that an edit object made later by setSettingsStore starts with
    // the same pause.
    m_editPauseMs = milliseconds;
    if (m_contextEdit)
        m_contextEdit->setPause(milliseconds);
}

// Shared by the text setters; the field is a reference to one of the members that canAdvance() may
// read. Its answer therefore has to be taken before the assignment, to tell whether it changed.
// Typing a second letter into a name announces the answers but not canAdvance.
void CompanySetupViewModel::setText(QString &field, const QString &text)
{
    if (field == text)
        return;
    const bool could = canAdvance();
    field = text;
    Q_EMIT answersChanged();
    if (canAdvance() != could)
        Q_EMIT canAdvanceChanged();
}

void CompanySetupViewModel::setCompanyName(const QString &text)
{
    setText(m_companyName, text);
}

void CompanySetupViewModel::setProductName(const QString &text)
{
    setText(m_productName, text);
}

void CompanySetupViewModel::setProductDescription(const QString &text)
{
    setText(m_productDescription, text);
}

void CompanySetupViewModel::setEscalationProcess(const QString &text)
{
    setText(m_escalationProcess, text);
}

void CompanySetupViewModel::setRefundPolicy(const QString &text)
{
    setText(m_refundPolicy, text);
}

void CompanySetupViewModel::setCommonIssues(const QString &text)
{
    setText(m_commonIssues, text);
}

void CompanySetupViewModel::setExtraInstructions(const QString &text)
{
    setText(m_extraInstructions, text);
}

void CompanySetupViewModel::setTone(Tone tone)
{
    if (m_tone == tone)
        return;
    // No check of canAdvance is needed here, as it doesn't depend on which tone is chosen.
    m_tone = tone;
    Q_EMIT answersChanged();
}

void CompanySetupViewModel::setGeneratedSkill(const QString &text)
{
    if (m_generatedSkill == text)
        return;
    m_generatedSkill = text;
    Q_EMIT generatedSkillChanged();
    // Outside the preview the text is kept here but not passed on to the company context.
    if (m_step == Step::Preview && m_contextEdit)
        m_contextEdit->setText(text);
}

void CompanySetupViewModel::setDraft(const QString &text)
{
    if (m_draft == text)
        return;
    m_draft = text;
    Q_EMIT draftChanged();
}

void CompanySetupViewModel::setStep(Step step)
{
    if (m_step == step)
        return;
    // Both the step and the answers decide whether the wizard can advance, so the old answer is
    // taken before the step moves.
    const bool could = canAdvance();
    m_step = step;
    Q_EMIT stepChanged();
    if (canAdvance() != could)
        Q_EMIT canAdvanceChanged();
}

bool CompanySetupViewModel::canAdvance() const
{
    switch (m_step) {
    case Step::Basics:
        // The product name may stay empty; buildPrompt and bundle then use the company name.
        // Spaces count as text here, since nothing is trimmed.
        return !m_companyName.isEmpty() && !m_productDescription.isEmpty();
    case Step::Support:
        return !m_escalationProcess.isEmpty();
    case Step::Tone:
    case Step::Preview:
        return true;
    case Step::Generating:
        return false;
    }
    return false;
}

QString CompanySetupViewModel::forwardTitle() const
{
    switch (m_step) {
    case Step::Basics:
    case Step::Support:
        return QStringLiteral("Continue");
    case Step::Tone:
        return QStringLiteral("Generate");
    case Step::Generating:
    case Step::Preview:
        break;
    }
    return {};
}

void CompanySetupViewModel::next()
{
    switch (m_step) {
    case Step::Basics:
        setStep(Step::Support);
        break;
    case Step::Support:
        setStep(Step::Tone);
        break;
    case Step::Tone:
        // The step has to change first: without a store, generateSkill() fails before it returns
        // and goes back to Tone. In the other order the wizard would then be left on Generating.
        setStep(Step::Generating);
        generateSkill();
        break;
    case Step::Generating:
    case Step::Preview:
        break;
    }
}

void CompanySetupViewModel::back()
{
    // The steps are numbered in their order, so one less is the one before: Tone, 2, goes back to
    // Support, 1. The first step stays where it is.
    if (m_step != Step::Basics)
        setStep(Step(int(m_step) - 1));
}

void CompanySetupViewModel::finishGeneration(Step step, const QString &error)
{
    // The error and the flag are set before the step moves, so a handler of stepChanged already
    // sees the finished state.
    m_generationError = error;
    m_isGenerating = false;
    setStep(step);
    Q_EMIT generationChanged();
}

void CompanySetupViewModel::stopGeneration()
{
    if (!m_isGenerating)
        return;
    // The cancelled coroutine returns without touching the wizard, so the draft, the flag and the
    // step are reset here. The empty error makes a stop look different from a failure.
    m_generation.cancel();
    setDraft(QString());
    finishGeneration(Step::Tone, QString());
}

// Runs one generation: it sends the prompt, shows the text as it arrives, stores the skill and
// then moves the wizard to the preview, or back to the tone step with an error. After the wait,
// the wizard, the store or this run may be gone, so each is checked before it is used.
QCoro::Task<> CompanySetupViewModel::generateSkill()
{
    const QPointer<CompanySetupViewModel> self(this);
    const QPointer<SettingsStore> store = m_store;
    if (!store) {
        finishGeneration(Step::Tone, emptyGenerationError);
        co_return;
    }
    // The one before, if any, ends without a word.
    m_generation.cancel();
    // The member lets stopGeneration() or a later run cancel this one. The local token remains
    // this run's own after the member has been replaced, so the check after the wait doesn't ask
    // about another run.
    const CancelToken token;
    m_generation = token;
    m_isGenerating = true;
    m_generationError.clear();
    Q_EMIT generationChanged();
    setDraft(QString());

    const AIServicePtr service = store->makeService();
    EventStream stream = service->stream({ChatMessage::user(buildPrompt())}, {});
    // The draft is replaced by the turn's text instead of being extended by the piece that came.
    // The guarded pointer lets the stream run on after the wizard is gone.
    const ModelTurn::Observer shown = [self](const ModelTurn &turn, const AIServiceEvent &event) {
        if (self && std::holds_alternative<AIServiceEvents::TextDelta>(event))
            self->setDraft(turn.text);
    };
    const ModelTurn turn = co_await ModelTurn::read(std::move(stream), token, shown);
    // Whoever cancelled has already set the wizard's state, perhaps for a newer run, so a
    // cancelled run must leave it alone.
    if (turn.cancelled || token.isCancelled() || !store)
        co_return;
    // Trimmed before the checks, so an answer of nothing but blanks and line breaks counts as
    // empty.
    const QString skill = turn.text.trimmed();
    // An empty answer is no skill: the company context keeps what it held.
    if (!turn.failure && !skill.isEmpty())
        store->setCompanyContext(skill);
    // The wizard may have gone meanwhile; the company context is all that is left to set then.
    if (!self)
        co_return;
    setDraft(QString());
    // A failure wins over an empty text: the user sees its description, and any part that did
    // arrive is dropped.
    if (turn.failure) {
        finishGeneration(Step::Tone, StreamError::describe(turn.failure));
        co_return;
    }
    if (skill.isEmpty()) {
        finishGeneration(Step::Tone, emptyGenerationError);
        co_return;
    }
    // The skill was stored above without going through m_contextEdit, so that object is told that
    // the value beneath it changed. The preview opens last, once the skill is in place.
    m_generatedSkill = skill;
    Q_EMIT generatedSkillChanged();
    if (m_contextEdit)
        m_contextEdit->storedValueChanged();
    finishGeneration(Step::Preview, QString());
}

QString CompanySetupViewModel::buildPrompt() const
{
    QString prompt = QStringLiteral(
        "You are a prompt engineer creating a system prompt for an AI support copilot.\n\nThe company has provided "
        "the following details:\n\nCompany: ");
    prompt += m_companyName;
    prompt += QStringLiteral("\nProduct: ");
    // The same fallback as in bundle(), so the prompt and the exported file name the same product.
    prompt += m_productName.isEmpty() ? m_companyName : m_productName;
    prompt += QStringLiteral("\nWhat it does: ");
    prompt += m_productDescription;
    prompt += QStringLiteral("\n\nEscalation process: ");
    prompt += m_escalationProcess;
    prompt += QLatin1Char('\n');
    // Optional answers take their label with them when empty, so the model never sees a heading
    // without content.
    if (!m_refundPolicy.isEmpty())
        prompt += QStringLiteral("Refund/billing policy: ") + m_refundPolicy + QLatin1Char('\n');
    prompt += QLatin1Char('\n');
    if (!m_commonIssues.isEmpty())
        prompt += QStringLiteral("Common issues agents handle: ") + m_commonIssues + QLatin1Char('\n');
    prompt += QStringLiteral("\nDesired tone: ");
    prompt += displayName(m_tone);
    prompt += QStringLiteral(" \u2014 ");
    prompt += toneDescription(m_tone);
    prompt += QLatin1Char('\n');
    if (!m_extraInstructions.isEmpty())
        prompt += QStringLiteral("Extra instructions: ") + m_extraInstructions;
    prompt += QStringLiteral(
        "\n\nWrite a support agent system prompt in markdown skill file format. It should:\n- Start with a brief "
        "description of the product so the agent understands context\n- Define the tone and communication style "
        "clearly\n- Describe the escalation process step by step\n- List any billing/refund rules the agent must "
        "follow\n- Include a short list of common issues and how to approach them\n- End with a reminder to always "
        "be honest if the answer isn't known\n\nWrite only the skill content (no meta-commentary). Use clear "
        "headings and bullet points.\nKeep it under 600 words \u2014 agents need to internalise this, not read a "
        "novel.");
    return prompt;
}

// The version and the onboarding questions keep the defaults of CompanyBundle. The skill is the
// text as it stands in the wizard, including an edit that has not reached the company context yet.
CompanyBundle CompanySetupViewModel::bundle() const
{
    CompanyBundle bundle;
    bundle.company = m_companyName;
    bundle.product = m_productName.isEmpty() ? m_companyName : m_productName;
    bundle.skill = m_generatedSkill;
    bundle.tone = displayName(m_tone);
    return bundle;
}

void CompanySetupViewModel::exportBundle()
{
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    exportBundleTo();
}

QCoro::Task<> CompanySetupViewModel::exportBundleTo()
{
    const QPointer<CompanySetupViewModel> self(this);
    // One dialog at a time.
    if (!m_savePick || m_exporting)
        co_return;
    m_exporting = true;
    // The copy keeps the callable alive while its dialog is open, even if setSavePick replaces the
    // member or the wizard is destroyed.
    const SavePick pick = m_savePick;
    const QString proposed = CompanyBundle::proposedFileName(m_companyName);
    const std::optional<QString> path = co_await pick(proposed);

    if (!self)
        co_return;
    // Cleared before the path is looked at, so a cancelled dialog doesn't block the next export.
    m_exporting = false;
    if (!path)
        co_return;
    // The bundle is built after the dialog closes, so it holds the fields as they are then, while
    // the proposed file name came from the company name before.
    const std::optional<QString> failure = JsonWriter::writeFileFailure(*path, bundle().encode());
    const QString error = failure ? QStringLiteral("Export failed: ") + *failure : QString();
    // A success after a failure clears the old message; the same outcome twice announces nothing.
    if (error == m_exportError)
        co_return;
    m_exportError = error;
    Q_EMIT exportChanged();
}

void CompanySetupViewModel::startSaveToTeam()
{
    if (!m_savingToTeam)
        saveToTeam();
}

QCoro::Task<> CompanySetupViewModel::saveToTeam()
{
    const QPointer<CompanySetupViewModel> self(this);
    const QPointer<WorkspaceProvisioner> workspace = m_workspace;
    // Nothing leaves for anyone but the workspace's admin.
    if (!workspace || !workspace->isAdmin() || m_savingToTeam)
        co_return;
    m_savingToTeam = true;
    m_teamSaveError.clear();
    Q_EMIT teamChanged();
    // Named locals: g++ 12 destroys temporaries made inside a co_await expression twice.
    const QString skill = m_generatedSkill;
    const QString frappe = m_store ? m_store->frappeBaseURL() : QString();
    // An empty address is passed as no value rather than as an empty string.
    const std::optional<QString> frappeBaseURL = frappe.isEmpty() ? std::nullopt : std::optional<QString>(frappe);
    const bool saved = co_await workspace->pushConfig(skill, frappeBaseURL);
    if (!self)
        co_return;
    m_savingToTeam = false;
    // Holds the outcome of the latest save, so a failure also takes back the success of an earlier
    // one.
    m_savedToTeam = saved;
    if (!saved)
        m_teamSaveError = teamSaveFailure;
    Q_EMIT teamChanged();
}
