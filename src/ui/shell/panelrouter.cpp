/*
 * Keeps the panel's screen and settings section, and owns the onboarding from its start to its
 * completion. startOnboarding reuses one already under way; its completion callback leads to
 * completeOnboarding, which lets it go and returns to the chat.
 */
#include "panelrouter.h"

#include <QPointer>

#include <utility>

void PanelRouter::setScreen(PanelScreen screen)
{
    if (m_screen == screen)
        return;
    m_screen = screen;
    Q_EMIT screenChanged();
}

void PanelRouter::setSettingsSection(SettingsSection section)
{
    if (m_settingsSection == section)
        return;
    m_settingsSection = section;
    Q_EMIT settingsSectionChanged();
}

void PanelRouter::startOnboarding(SettingsStore *settings, KnowledgeStore *knowledge, UserDefaults &defaults)
{
    if (!m_onboarding) {
        m_onboarding = new OnboardingViewModel(settings, knowledge, defaults, m_onboardingEnvironment, this);
        QPointer<PanelRouter> self(this);
        m_onboarding->setOnComplete([self] {
            if (self)
                self->completeOnboarding();
        });
        Q_EMIT onboardingChanged();
    }
    setScreen(PanelScreen::Onboarding);
}

void PanelRouter::completeOnboarding()
{
    // Called from inside the onboarding's finish(): it goes once that has returned.
    if (OnboardingViewModel *finished = std::exchange(m_onboarding, nullptr))
        finished->deleteLater();
    // The pointer is already null here, so whoever reads it on this signal lets go of the finished
    // onboarding before its deferred deletion.
    Q_EMIT onboardingChanged();
    setScreen(PanelScreen::Chat);
}
