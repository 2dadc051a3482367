/*
 * Drives the onboarding from step to step. next and back set the step and then call enterStep,
 * which stops the earlier poll and starts what the new step needs: a status check, a delayed
 * advance or a poll. The timed work runs in coroutines that wait on the environment's clock and
 * test their conditions again after each wait, since the object may be gone or the step changed by
 * then. finish stores the completed flag before it calls the completion.
 */
#include "onboardingviewmodel.h"

#include "providerisconfigured.h"
#include "userdefaults.h"
#include "workspaceprovisioner.h"

#include <QGuiApplication>

OnboardingViewModel::OnboardingViewModel(SettingsStore *settingsStore, KnowledgeStore *knowledgeStore,
                                         UserDefaults &defaults, Environment environment, QObject *parent)
    : QObject(parent),
      m_settingsStore(settingsStore),
      m_knowledgeStore(knowledgeStore),
      m_defaults(defaults),
      m_environment(std::move(environment))
{
    if (!m_environment.clock)
        m_environment.clock = std::make_shared<TimerClock>();
    // One SelectionAccess fills whichever of the three functions were left unset, and none is made
    // when all are given. The lambdas keep a raw pointer to it, which relies on this object owning
    // both.
    if (!m_environment.accessStatus || !m_environment.grantAccess || !m_environment.accessProblem) {
        m_selectionAccess = SelectionAccess::create();
        SelectionAccess *access = m_selectionAccess.get();
        if (!m_environment.accessStatus) {
            m_environment.accessStatus = [access] {
                access->refresh();
                return access->status();
            };
        }
        if (!m_environment.grantAccess)
            m_environment.grantAccess = [access] { access->grant(); };
        if (!m_environment.accessProblem)
            m_environment.accessProblem = [access] { return SelectionAccess::obstacleText(access->obstacle()); };
    }
    m_accessStatus = checkAccess();
    // Back from the desktop's settings after switching access on: the step moves on at once.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            recheckAccessibility();
    });
}

OnboardingViewModel::~OnboardingViewModel()
{
    m_poll.cancel();
    m_life.cancel();
}

bool OnboardingViewModel::isCompleted(const UserDefaults &defaults)
{
    // A flag that was never stored counts as not completed.
    return defaults.boolean(completedKey).value_or(false);
}

SelectionAccess::Status OnboardingViewModel::checkAccess()
{
    return m_environment.accessStatus();
}

void OnboardingViewModel::setStep(Step step)
{
    m_step = step;
    Q_EMIT stepChanged();
}

void OnboardingViewModel::setAccessStatus(SelectionAccess::Status status)
{
    m_accessStatus = status;
    Q_EMIT accessibilityChanged();
}

void OnboardingViewModel::enterStep()
{
    // The view also calls this for a step already entered, so the earlier poll is stopped first;
    // otherwise two would run side by side.
    stopPoll();
    switch (m_step) {
    case Step::Accessibility:
        setAccessStatus(checkAccess());
        if (accessibilityGranted())
            advanceLater(Step::Accessibility, m_life);
        else if (m_accessStatus == SelectionAccess::Status::Missing)
            poll(m_poll);
        break;
    case Step::Provider:
        // Only the chosen backend counts: a key for another one would leave the chat unable to answer.
        if (m_settingsStore && providerIsConfigured(*m_settingsStore, WorkspaceProvisioner::shared()))
            advanceLater(Step::Provider, m_life);
        break;
    case Step::Knowledge:
        if (m_knowledgeStore && !m_knowledgeStore->bases().isEmpty())
            advanceLater(Step::Knowledge, m_life);
        break;
    case Step::Welcome:
    case Step::Hotkey:
        break;
    }
}

void OnboardingViewModel::next()
{
    if (m_step == Step::Hotkey) {
        finish();
        return;
    }
    // Relies on the enumerators following each other in step order: Provider, 2, becomes
    // Knowledge, 3. The last step has returned above, so the value cannot run past it.
    setStep(Step(int(m_step) + 1));
    enterStep();
}

void OnboardingViewModel::back()
{
    if (m_step == Step::Welcome)
        return;
    setStep(Step(int(m_step) - 1));
    enterStep();
}

void OnboardingViewModel::skip()
{
    next();
}

// The completion is called through a local copy, so releasing this object cannot destroy the
// function while it runs.
void OnboardingViewModel::finish()
{
    stopPoll();
    m_defaults.setBoolean(completedKey, true);
    // The completion may release this view model; nothing of it is touched afterwards.
    if (const std::function<void()> onComplete = m_onComplete)
        onComplete();
}

void OnboardingViewModel::grantAccess()
{
    m_environment.grantAccess();
}

void OnboardingViewModel::handleSummonHotkey()
{
    if (m_step == Step::Hotkey)
        finish();
}

void OnboardingViewModel::recheckAccessibility()
{
    // The application can become active on any step, and only the access step may react.
    if (m_step != Step::Accessibility)
        return;
    setAccessStatus(checkAccess());
    // An advance still waiting from this step then finds the step changed and does nothing.
    if (accessibilityGranted())
        next();
}

void OnboardingViewModel::stopPoll()
{
    m_poll.cancel();
    // The next poll needs a token of its own that has not been cancelled.
    m_poll = CancelToken();
}

QCoro::Task<> OnboardingViewModel::advanceLater(Step from, CancelToken token)
{
    const QPointer<OnboardingViewModel> self(this);
    // Held locally so that the clock outlasts the wait even when the view model does not.
    const std::shared_ptr<Clock> clock = m_environment.clock;
    co_await clock->sleep(advanceDelay, token);
    if (!self || token.isCancelled() || m_step != from)
        co_return;
    next();
}

QCoro::Task<> OnboardingViewModel::poll(CancelToken token)
{
    const QPointer<OnboardingViewModel> self(this);
    const std::shared_ptr<Clock> clock = m_environment.clock;
    for (;;) {
        co_await clock->sleep(pollInterval, token);
        if (!self || token.isCancelled())
            co_return;
        setAccessStatus(checkAccess());
        if (accessibilityGranted() && m_step == Step::Accessibility) {
            // Entering the next step cancels this poll's own token, so the loop ends here.
            next();
            co_return;
        }
    }
}
